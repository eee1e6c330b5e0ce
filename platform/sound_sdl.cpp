// The SDL_mixer sound backend.
//
// Each library sound is decoded once, at its first play, into the device's format. A play from an
// offset uses a second chunk over the same samples that begins at the offset (aligned to a sample
// frame), so every loop of it restarts from the offset. Mixer channels are reused, so the ids
// handed out are our own: each mixer channel remembers the id of the sound it was last given, and
// a call for an older id finds nothing.
#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/art_manifest.h"
#include "platform/quote.h"
#include "platform/regular_file.h"
#include "platform/sound.h"

namespace plat {
namespace {

constexpr int kFrequency = 22050;  // the rate of the game's sounds: no resampling at load
constexpr int kInitialChannels = 16;

class SdlSoundBackend : public SoundBackend {
public:
    explicit SdlSoundBackend(std::function<std::string(const std::string&)> resolve) : resolve_(std::move(resolve)) {
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&frequency_, &format, &channels);
        frameBytes_ = static_cast<int>(SDL_AUDIO_BITSIZE(format) / 8) * channels;
        owner_.assign(static_cast<size_t>(Mix_AllocateChannels(kInitialChannels)), 0);
    }

    ~SdlSoundBackend() override {
        Mix_HaltChannel(-1);
        for (auto& [symbol, decoded] : sounds_) {
            for (auto& [offset, tail] : decoded.tails) Mix_FreeChunk(tail);
            if (decoded.chunk) Mix_FreeChunk(decoded.chunk);
        }
        Mix_CloseAudio();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    int play(const std::string& symbol, double startMs, int loops) override {
        Mix_Chunk* chunk = chunkFor(symbol, startMs);
        if (!chunk) return 0;
        int ch = freeChannel();
        if (ch < 0) return 0;
        Mix_Volume(ch, MIX_MAX_VOLUME);  // a channel starts at full volume
        int plays = std::max(loops, 1);
        if (Mix_PlayChannel(ch, chunk, plays - 1) < 0) return 0;
        int id = nextId_++;
        owner_[static_cast<size_t>(ch)] = id;
        return id;
    }

    void setVolume(int id, double volume) override {
        if (std::isnan(volume)) return;
        if (auto ch = channelOf(id)) Mix_Volume(*ch, static_cast<int>(std::lround(std::clamp(volume, 0.0, 1.0) * MIX_MAX_VOLUME)));
    }

    void stop(int id) override {
        if (auto ch = channelOf(id)) {
            Mix_HaltChannel(*ch);
            owner_[static_cast<size_t>(*ch)] = 0;
        }
    }

    void stopAll() override {
        Mix_HaltChannel(-1);
        std::fill(owner_.begin(), owner_.end(), 0);
    }

    bool isPlaying(int id) const override {
        auto ch = channelOf(id);
        return ch && Mix_Playing(*ch);
    }

private:
    struct Decoded {
        Mix_Chunk* chunk = nullptr;              // the whole sound; null when it could not be read
        std::map<Uint32, Mix_Chunk*> tails;      // by byte offset: chunks over the same samples
    };

    // The chunk that plays the symbol from startMs; null (said once on stderr) when there is none.
    Mix_Chunk* chunkFor(const std::string& symbol, double startMs) {
        auto it = sounds_.find(symbol);
        if (it == sounds_.end()) it = sounds_.emplace(symbol, decode(symbol)).first;
        Decoded& d = it->second;
        if (!d.chunk) return nullptr;
        if (!(startMs > 0)) return d.chunk;
        double frame = std::floor(startMs * frequency_ / 1000.0);
        if (frame * frameBytes_ >= d.chunk->alen) return nullptr;
        Uint32 offset = static_cast<Uint32>(frame) * static_cast<Uint32>(frameBytes_);
        Mix_Chunk*& tail = d.tails[offset];
        if (!tail) {
            tail = Mix_QuickLoad_RAW(d.chunk->abuf + offset, d.chunk->alen - offset);
            if (!tail) {
                d.tails.erase(offset);
                return nullptr;
            }
        }
        return tail;
    }

    Decoded decode(const std::string& symbol) {
        Decoded d;
        std::string path = resolve_ ? resolve_(symbol) : std::string();
        if (path.empty()) {
            std::fprintf(stderr, "brackwen: no sound \"%s\" in the art library\n", symbol.c_str());
            return d;
        }
        std::string bytes, problem;
        if (!readRegularFile(path, bytes, problem, art::kMaxFileBytes)) {
            std::fprintf(stderr, "brackwen: sound \"%s\" (%s): %s\n", symbol.c_str(), quotePath(path).c_str(),
                         problem.c_str());
            return d;
        }
        d.chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1);
        if (!d.chunk)
            std::fprintf(stderr, "brackwen: sound \"%s\" (%s): %s\n", symbol.c_str(), quotePath(path).c_str(),
                         Mix_GetError());
        return d;
    }

    // A mixer channel that plays nothing; the mixer grows when every channel is busy.
    int freeChannel() {
        int ch = Mix_GroupAvailable(-1);
        if (ch >= 0) return ch;
        int count = Mix_AllocateChannels(-1);
        int grown = Mix_AllocateChannels(count * 2);
        owner_.resize(static_cast<size_t>(grown), 0);
        return Mix_GroupAvailable(-1);
    }

    std::optional<int> channelOf(int id) const {
        if (id <= 0) return std::nullopt;
        auto it = std::find(owner_.begin(), owner_.end(), id);
        if (it == owner_.end()) return std::nullopt;
        return static_cast<int>(it - owner_.begin());
    }

    std::function<std::string(const std::string&)> resolve_;
    std::map<std::string, Decoded> sounds_;
    std::vector<int> owner_;  // per mixer channel: the id it was last given, 0 after a stop
    int nextId_ = 1;
    int frequency_ = kFrequency;
    int frameBytes_ = 4;
};

// Sets SDL's audio driver hint for the duration of an initialisation, then puts it back (a value
// that came from the environment stays with the environment).
class DriverHint {
public:
    explicit DriverHint(const char* driver) {
        if (!driver) return;
        const char* old = SDL_GetHint(SDL_HINT_AUDIODRIVER);
        const char* env = SDL_getenv(SDL_HINT_AUDIODRIVER);
        if (old && !(env && std::string(env) == old)) old_ = old;
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver, SDL_HINT_OVERRIDE);
        set_ = true;
    }
    ~DriverHint() {
        if (!set_) return;
        SDL_ResetHint(SDL_HINT_AUDIODRIVER);
        if (old_) SDL_SetHint(SDL_HINT_AUDIODRIVER, old_->c_str());
    }

private:
    bool set_ = false;
    std::optional<std::string> old_;
};

}  // namespace

bool installSdlSoundBackend(std::function<std::string(const std::string&)> resolve, bool headless) {
    // A backend holding the device lets go of it before we open it again.
    setSoundBackend(nullptr);
    {
        DriverHint hint(headless ? "dummy" : nullptr);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            std::fprintf(stderr, "brackwen: no audio device (%s); playing without sound\n", SDL_GetError());
            return false;
        }
    }
    if (Mix_OpenAudio(kFrequency, AUDIO_S16SYS, 2, 1024) != 0) {
        std::fprintf(stderr, "brackwen: no audio device (%s); playing without sound\n", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    setSoundBackend(std::make_unique<SdlSoundBackend>(std::move(resolve)));
    return true;
}

}  // namespace plat
