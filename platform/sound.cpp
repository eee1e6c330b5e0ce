// Sound, SoundChannel, SoundMixer and the process's backend (silent until one is installed).
#include "platform/sound.h"

namespace plat {
namespace {

class SilentBackend : public SoundBackend {
public:
    int play(const std::string&, double, int) override { return 0; }
    void setVolume(int, double) override {}
    void stop(int) override {}
    void stopAll() override {}
    bool isPlaying(int) const override { return false; }
};

struct BackendSlot {
    std::unique_ptr<SoundBackend> backend = std::make_unique<SilentBackend>();
    unsigned generation = 0;  // bumped at every installation
};

BackendSlot& slot() {
    static BackendSlot s;
    return s;
}

}  // namespace

SoundBackend& soundBackend() { return *slot().backend; }

void setSoundBackend(std::unique_ptr<SoundBackend> backend) {
    BackendSlot& s = slot();
    // The old backend goes first, so that a device it holds is released before a new one opens.
    s.backend.reset();
    s.backend = backend ? std::move(backend) : std::make_unique<SilentBackend>();
    ++s.generation;
}

SoundChannel::SoundChannel(int id) : id(id), backendGeneration_(slot().generation) {}

bool SoundChannel::live() const { return id > 0 && backendGeneration_ == slot().generation; }

void SoundChannel::setVolume(double volume) {
    if (live()) soundBackend().setVolume(id, volume);
}

void SoundChannel::stop() {
    if (live()) soundBackend().stop(id);
}

bool SoundChannel::playing() const { return live() && soundBackend().isPlaying(id); }

std::shared_ptr<SoundChannel> Sound::play(double startMs, int loops) const {
    return std::make_shared<SoundChannel>(soundBackend().play(symbol, startMs, loops));
}

void SoundMixer::stopAll() { soundBackend().stopAll(); }

}  // namespace plat
