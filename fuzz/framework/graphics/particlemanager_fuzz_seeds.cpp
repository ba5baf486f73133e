// Starting corpus: particle files that use every key of particle types, emitters and both
// affectors, and one whose emitter names no particle type.
#include <fuzz/fuzzsupport.h>

// Composes the seeds from two text blocks, a particle type and an effect, so that they can be
// written joined or apart; the result of writeSeeds becomes the exit status.
int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        // Three colors pair with three stops, the last at 1.5, beyond 1. The physics cutoff of 0.8
        // lies between the shortest and longest duration, 0.2 and 1.5.
        const std::string particle = "Particle\n  name: spark\n  min-position-radius: 0\n  max-position-radius: 8\n"
                                     "  position-angle: 45\n  min-velocity: 10\n  max-velocity: 40\n"
                                     "  velocity-angle: 270\n  acceleration: 5\n  max-acceleration-angle: 360\n"
                                     "  min-duration: 0.2\n  max-duration: 1.5\n  ignore-physics-after: 0.8\n"
                                     "  start-size: 8 8\n  final-size: 1 1\n  random-size-multiplier: 2\n"
                                     "  colors: #ff8000ff #ffff0080 #00000000\n  colors-stops: 0 0.5 1.5\n"
                                     "  composition-mode: addition\n";
        // The nesting is carried by indentation alone, so the spaces matter. The last block has a
        // tag that is neither of the two affectors.
        const std::string effect = "Effect\n  name: fire\n  description: sparks rising\n  System\n    Emitter\n"
                                   "      position: 10 20\n      delay: 0.1\n      duration: 0.6\n"
                                   "      burst-rate: 20\n      burst-count: 4\n      particle-type: spark\n"
                                   "    GravityAffector\n      angle: 90\n      gravity: 30\n      max-delay: 0.3\n"
                                   "    AttractionAffector\n      position: 0 0\n      acceleration: 64\n"
                                   "      velocity-reduction-percent: 10\n      repelish: true\n      duration: 1\n"
                                   "    UnknownAffector\n      strength: 3\n";
        // Both blocks start at column zero and end in a newline, so joining them gives two
        // top-level nodes. Written alone, the effect still says spark, but its file has no
        // Particle block. The last seed gives two colors but one stop.
        write("fire.qvps", particle + effect);
        write("untyped.qvps", effect);
        write("stops.qvps", "Particle\n  name: odd\n  colors: red blue\n  colors-stops: 0\n");
    });
}
