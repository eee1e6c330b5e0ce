// Sound: the three loops of the app (music, engine idle, acceleration) and the sound button.
//
// Each start first stops the loop still held on its own channel, so the app never holds two of a
// kind and none plays on unheld: a course start replaces an idle loop that nothing stopped. The
// idle loop belongs to a ride: outside one (an activation on the menus) it does not start, and
// only the music comes back.
#include "code/Main.h"

namespace {

constexpr double kLoopStartMs = 80;  // the engine loops start, and loop back, past their attack

// A ride is showing while its heads-up display stands on the app.
bool rideShowing(const Main& app) { return Main::interfata && Main::interfata->parent() == &app; }

// The loop on `ch` (if any is still held) stops; then `snd` starts on it at the given volume.
void restart(std::unique_ptr<plat::Sound>& snd, const char* symbol, std::shared_ptr<plat::SoundChannel>& ch,
             double startMs, int loops, double volume) {
    if (ch && ch->playing()) ch->stop();
    if (!snd) snd = std::make_unique<plat::Sound>(symbol);
    ch = snd->play(startMs, loops);
    ch->setVolume(volume);
}

}  // namespace

void Main::startMusic() { restart(musicSnd, "Music", musicCh, 0, 999999, 0.4); }

void Main::startIdle() {
    if (!rideShowing(*this)) return;
    restart(idleSnd, "Idle", idleCh, kLoopStartMs, 99999, 0.6);
}

void Main::startAcc() { restart(accSnd, "Acc", accCh, kLoopStartMs, 99999, 0.8); }

void Main::stopChannel(std::shared_ptr<plat::SoundChannel>& ch) {
    if (ch && ch->playing()) ch->stop();
    ch.reset();
}

// The sound button: its own timeline plays on to its other frame (frame 1 on, frame 2 off, a
// stop on each), then sound switches over.
void Main::processSound(plat::MouseEvent& e) {
    auto* button = dynamic_cast<plat::MovieClip*>(e.currentTarget);
    if (!button && interfata) button = interfata->child<plat::MovieClip>("soundBtn").get();
    if (button) button->play();

    if (!soundOn) {
        soundOn = true;
        startMusic();
        idleSndIsPlaying = true;
        startIdle();
        if (isAcc) startAcc();
    } else {
        soundOn = false;
        plat::SoundMixer::stopAll();
    }
}

void Main::stopEngineLoops() {
    if (idleSndIsPlaying) {
        idleSndIsPlaying = false;
        stopChannel(idleCh);
    }
    if (isAcc) {
        isAcc = false;
        stopChannel(accCh);
    }
}
