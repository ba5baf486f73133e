// Starting corpus: colours in every notation the reader takes.
#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        // The counter gives each seed a file of its own, colour0 to colour12; under a repeated
        // name the later seed would overwrite the earlier one.
        int n = 0;
        for (const char* colour :
            { "#f0a", "#f0a8", "#ff00aa", "#ff00aa80", "red", "darkGreen", "Green", "rebeccapurple", "rgb(255, 0, 10)",
                "rgba(10%, 20%, 30%, 0.5)", "hsl(120, 50%, 50%)", "hsla(300deg, 100%, 25%, 1)", "alpha" })
            write("colour" + std::to_string(n++), colour);
    });
}
