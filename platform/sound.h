// Sound playback of library sounds.
//
//   Sound snd("Music");                       // a library sound, by symbol name
//   auto ch = snd.play(0, 999999);            // from 0 ms, loop count; gives the playing channel
//   ch->setVolume(0.4);                       // volume set on the channel as it starts
//   ch->stop();                               // stop that channel
//   SoundMixer::stopAll();                    // stop every sound
//
// A loop with a start offset restarts from the offset on each loop. The loop count is the
// number of times the sound plays (0 and 1 both play it once; 999999 is, in effect, until
// stopped). Behind it stands a backend: the SDL_mixer one (also on SDL's dummy audio driver), or
// a recording one for tests (sound_recording.h). On a machine without audio the SDL backend says
// so in one line on stderr and is not installed: the silent default stays and plays nothing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace plat {

// Channel ids are never reused within a backend: stopping a channel, or setting its volume, after
// its sound has ended or was stopped does nothing, whatever has started since.
class SoundBackend {
public:
    virtual ~SoundBackend() = default;
    // Starts a sound; returns a channel id (> 0), or 0 when nothing could be played (unknown
    // symbol, unreadable file, offset past the end).
    virtual int play(const std::string& symbol, double startMs, int loops) = 0;
    // Volume 0 (silent) to 1 (full, the volume a channel starts with); clamped.
    virtual void setVolume(int channel, double volume) = 0;
    virtual void stop(int channel) = 0;
    virtual void stopAll() = 0;
    // Whether the channel's sound is still playing (a backend without time: until stopped).
    virtual bool isPlaying(int channel) const = 0;
};

// The process's sound backend (a silent one until the app or a test installs another).
SoundBackend& soundBackend();
// Replaces the backend (null: back to the silent one). Channels of the old one go dead.
void setSoundBackend(std::unique_ptr<SoundBackend> backend);
// Installs the SDL_mixer backend; resolve maps a library sound's symbol to its file ("" when
// there is none). Opens the audio device (SDL's dummy driver when headless); false, with one
// line on stderr, when no audio can be opened: the silent backend then stays.
bool installSdlSoundBackend(std::function<std::string(const std::string&)> resolve, bool headless);

// A started sound, bound to the backend that started it: once another backend is installed, the
// channel does nothing.
class SoundChannel {
public:
    explicit SoundChannel(int id);
    const int id;  // 0: nothing is playing on it
    void setVolume(double volume);
    void stop();
    bool playing() const;

private:
    bool live() const;
    unsigned backendGeneration_;
};

class Sound {
public:
    explicit Sound(std::string symbol) : symbol(std::move(symbol)) {}
    const std::string symbol;
    // Never null; its id is 0 when nothing could be played.
    std::shared_ptr<SoundChannel> play(double startMs = 0, int loops = 0) const;
};

namespace SoundMixer {
void stopAll();
}

}  // namespace plat
