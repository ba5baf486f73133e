// Starting corpus: start-up settings with every key the program reads, and settings files written
// by the settings class itself.
#include <framework/app/config.h>

#include <fuzz/fuzzsupport.h>

// Each seed is one mode byte followed by a settings file, the layout the config target splits
// apart again. The start-up text is spelled out by hand, while the markup seed is saved through
// the settings class in the scratch folder and read back as raw bytes.
int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        // An even first byte sends the rest to readStartupSettings. The NUL is built by count
        // because a literal beginning with it would convert to an empty string.
        write("config.ini",
            std::string(1, '\0')
                + "[graphics]\nmaxAtlasSize = 4096\nmapAtlasSize = 0\nforegroundAtlasSize = 2048\n"
                  "[font]\nwidget = verdana-11px\nstatic-text = sans\nanimated-text = big\ncreature-text = sans\n"
                  "item-count = small ; comment\n");

        const auto& scratch = fuzz::ScratchFolder::get();
        Config config;
        config.load("/seed.qvml");
        config.setValue("window-size", "800 600");
        config.setValue("volume", "0.75");
        config.setList("recent", { "first", "second \"quoted\"", "" });
        // Must come before the stream below opens the file, which would otherwise miss the three
        // values.
        config.save();
        std::ifstream in(scratch.path() / "seed.qvml", std::ios::binary);
        write("settings.qvml",
            std::string(1, '\1')
                + std::string { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() });
    });
}
