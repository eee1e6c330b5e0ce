// brackwen-synth [output-dir]: writes music.wav, idle.wav and acc.wav (default: the art
// library's sounds/ folder of the source tree it was built from). The same seed always gives the
// same files.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/synth/synth.h"

namespace {

constexpr uint64_t kSeed = 0xB2AC3E11;

std::filesystem::path defaultDir() {
    return std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "art" / "sounds";
}

}  // namespace

int main(int argc, char** argv) {
    std::filesystem::path dir = argc > 1 ? std::filesystem::path(argv[1]) : defaultDir();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    struct Job {
        const char* file;
        synth::Samples (*render)(uint64_t);
        uint64_t seed;
    };
    const Job jobs[] = {
        {"music.wav", synth::renderMusic, kSeed},
        {"idle.wav", synth::renderIdle, kSeed + 1},
        {"acc.wav", synth::renderAcc, kSeed + 2},
    };
    for (const Job& job : jobs) {
        synth::Samples s = job.render(job.seed);
        std::string path = (dir / job.file).string();
        if (!synth::writeWav(path, s)) {
            std::fprintf(stderr, "brackwen-synth: cannot write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s: %.2f s\n", path.c_str(), static_cast<double>(s.size()) / synth::kRate);
    }
    return 0;
}
