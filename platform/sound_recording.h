// A sound backend that plays nothing and records every call, in order, for tests.
//
//   auto& rec = plat::installRecordingSoundBackend();
//   plat::Sound("Idle").play(80, 99999)->setVolume(0.6);
//   rec.log();  // {"play Idle 80 99999 -> 1", "volume 1 0.6"}
//
// Channel ids count up from 1 and are never reused. With no time passing, a started sound plays
// until it is stopped, whatever its loop count.
#pragma once

#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "platform/sound.h"

namespace plat {

struct SoundCall {
    enum class Kind { Play, SetVolume, Stop, StopAll };
    Kind kind = Kind::Play;
    std::string symbol;  // Play
    double startMs = 0;  // Play
    int loops = 0;       // Play
    int channel = 0;     // Play: the channel it returned; SetVolume, Stop: the channel asked for
    double volume = 0;   // SetVolume

    // "play Music 0 999999 -> 1", "volume 1 0.4", "stop 1", "stopAll"
    std::string str() const;
    bool operator==(const SoundCall&) const = default;
};
std::ostream& operator<<(std::ostream& os, const SoundCall& call);

// A sound that is sounding now: started and not stopped since.
struct PlayingSound {
    int channel = 0;
    std::string symbol;
    double startMs = 0;
    int loops = 0;
    double volume = 1;
};

class RecordingSoundBackend : public SoundBackend {
public:
    // known: the symbols that can play (others give channel 0); empty: every symbol plays.
    explicit RecordingSoundBackend(std::set<std::string> known = {});

    int play(const std::string& symbol, double startMs, int loops) override;
    void setVolume(int channel, double volume) override;
    void stop(int channel) override;
    void stopAll() override;
    bool isPlaying(int channel) const override;

    const std::vector<SoundCall>& calls() const { return calls_; }
    std::vector<std::string> log() const;  // calls() as strings
    const std::vector<PlayingSound>& playing() const { return playing_; }  // in start order
    int countPlaying(const std::string& symbol) const;
    const PlayingSound* find(int channel) const;  // nullptr when not sounding
    void clearCalls() { calls_.clear(); }          // what is sounding stays

private:
    std::set<std::string> known_;
    std::vector<SoundCall> calls_;
    std::vector<PlayingSound> playing_;
    int nextChannel_ = 1;
};

// Installs a new recording backend as the process's backend; it lives until the next one.
RecordingSoundBackend& installRecordingSoundBackend(std::set<std::string> known = {});

}  // namespace plat
