// Starting corpus: font files over the target's glyph sheet (measured, fixed width, spaced, with a
// first glyph of its own) with texts of words, newlines, UTF-8 break characters and CJK.
#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const std::string font = "Font\n  name: f\n  texture: sheet.png\n  glyph-size: 8 10\n  height: 10\n";
        const std::string text = std::string("\x15")
            + "ab cd-ef\ngh\xC2\xAD"
              "ij\xE2\x80\x8B"
              "kl\xC2\xA0"
              "mn"
            + "\xE2\x81\xA0"
              "op\t\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97 qrstuvwxyz\xE4";
        const auto seed = [&](const std::string& keys) { return font + keys + std::string(1, '\0') + text; };
        write("measured", seed(""));
        write("fixed", seed("  fixed-glyph-width: 5\n  space-width: 3\n"));
        write("spaced", seed("  spacing: 1 2\n  y-offset: 2\n  first-glyph: 40\n"));
        write("centred", font + std::string(1, '\0') + "\x30" + "first line\nsecond\n\nfourth line is long");
        write("refused", font + "  first-glyph: 300\n" + std::string(1, '\0') + "x");
    });
}
