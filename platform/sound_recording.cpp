// The recording sound backend.
#include "platform/sound_recording.h"

#include <algorithm>
#include <cstdio>

namespace plat {
namespace {

// %g keeps six significant digits and drops trailing zeros: 80.0 is logged as "80" and 0.6 as
// "0.6", but 1234567 as "1.23457e+06".
std::string num(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

}  // namespace

std::string SoundCall::str() const {
    switch (kind) {
    case Kind::Play:
        return "play " + symbol + " " + num(startMs) + " " + std::to_string(loops) + " -> " + std::to_string(channel);
    case Kind::SetVolume:
        return "volume " + std::to_string(channel) + " " + num(volume);
    case Kind::Stop:
        return "stop " + std::to_string(channel);
    case Kind::StopAll:
        return "stopAll";
    }
    // Reached only when kind holds a value outside the enum.
    return "?";
}

std::ostream& operator<<(std::ostream& os, const SoundCall& call) { return os << call.str(); }

RecordingSoundBackend::RecordingSoundBackend(std::set<std::string> known) : known_(std::move(known)) {}

int RecordingSoundBackend::play(const std::string& symbol, double startMs, int loops) {
    // A refused symbol is still logged, with channel 0, and uses up no id: with only "A" known,
    // playing "B" and then "A" returns 0 and then 1.
    int channel = 0;
    if (known_.empty() || known_.count(symbol)) {
        channel = nextChannel_++;
        playing_.push_back({channel, symbol, startMs, loops, 1.0});
    }
    SoundCall call;
    call.kind = SoundCall::Kind::Play;
    call.symbol = symbol;
    call.startMs = startMs;
    call.loops = loops;
    call.channel = channel;
    calls_.push_back(call);
    return channel;
}

void RecordingSoundBackend::setVolume(int channel, double volume) {
    SoundCall call;
    call.kind = SoundCall::Kind::SetVolume;
    call.channel = channel;
    // The log keeps the volume as asked while the playing sound gets the clamped one: 1.5 is
    // logged as 1.5 but sets 1.
    call.volume = volume;
    calls_.push_back(call);
    for (PlayingSound& p : playing_)
        if (p.channel == channel) p.volume = std::clamp(volume, 0.0, 1.0);
}

void RecordingSoundBackend::stop(int channel) {
    SoundCall call;
    call.kind = SoundCall::Kind::Stop;
    call.channel = channel;
    calls_.push_back(call);
    // Stopping a channel that is not sounding is logged and removes nothing. The remaining sounds
    // keep their start order.
    std::erase_if(playing_, [channel](const PlayingSound& p) { return p.channel == channel; });
}

void RecordingSoundBackend::stopAll() {
    SoundCall call;
    call.kind = SoundCall::Kind::StopAll;
    calls_.push_back(call);
    // nextChannel_ carries on from where it was, so ids handed out earlier cannot match a later
    // sound.
    playing_.clear();
}

bool RecordingSoundBackend::isPlaying(int channel) const { return find(channel) != nullptr; }

std::vector<std::string> RecordingSoundBackend::log() const {
    std::vector<std::string> out;
    out.reserve(calls_.size());
    for (const SoundCall& c : calls_) out.push_back(c.str());
    return out;
}

int RecordingSoundBackend::countPlaying(const std::string& symbol) const {
    return static_cast<int>(std::count_if(playing_.begin(), playing_.end(),
                                          [&](const PlayingSound& p) { return p.symbol == symbol; }));
}

// The result points into playing_, so a later play, stop or stopAll can leave it dangling.
const PlayingSound* RecordingSoundBackend::find(int channel) const {
    for (const PlayingSound& p : playing_)
        if (p.channel == channel) return &p;
    return nullptr;
}

RecordingSoundBackend& installRecordingSoundBackend(std::set<std::string> known) {
    auto backend = std::make_unique<RecordingSoundBackend>(std::move(known));
    // Taken before the move, which passes on ownership but leaves the object at the same address.
    // The reference is valid until setSoundBackend is next called.
    RecordingSoundBackend& ref = *backend;
    setSoundBackend(std::move(backend));
    return ref;
}

}  // namespace plat
