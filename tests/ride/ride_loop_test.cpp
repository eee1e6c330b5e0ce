// The ride loop: gates, the end-of-course countdown, the restart branch, freezing, the course
// clock, the heads-up texts and raceTime.
#include <cmath>

#include "tests/ride/ride_fixture.h"

namespace {

using ride_test::RideTest;

// Seconds are cut, not rounded, so 9999 ms still reads 00:09. Minutes run on past 59 with no hours
// field: 6000000 ms is 6000 s, shown as 100:00.
TEST_F(RideTest, RaceTimeTable) {
    struct Case {
        double ms;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},       {999, "00:00"},      {9999, "00:09"},      {59999, "00:59"},
                          {60000, "01:00"},   {605000, "10:05"},   {6000000, "100:00"},  {65400, "01:05"}};
    for (const Case& c : cases) {
        EXPECT_EQ(main().raceTime(c.ms), c.text) << c.ms;
        // raceTime also stores its argument, unrounded, in milliseconds.
        EXPECT_EQ(main().milliseconds, c.ms);
    }
}

TEST_F(RideTest, HeadsUpTextsFollowTheClockAndCourse) {
    startCourse(3);
    frames(1);
    EXPECT_EQ(hudText("level").text, "Level: 3");
    // The frames before and after this jump add only a fraction of a second, so the total stays
    // between 64 and 65 s and the text is 01:04.
    app->clock().advance(64000);
    frames(1);
    EXPECT_EQ(hudText("time").text, "Time: 01:04");
}

TEST_F(RideTest, CrashAndFinishInOneStepWinInTheTenthFrame) {
    startCourse(2);
    frames(3);
    Main::gameOver = true;  // as if the last step had set both
    Main::levelPass = true;
    // The countdown starts at 20 and each raised flag takes one off per frame, so two flags
    // together need 20 / 2 = 10 frames.
    EXPECT_EQ(framesToResult(30), 10);
    EXPECT_EQ(main().result, "win");
    ASSERT_TRUE(main().winScreen);
    EXPECT_TRUE(main().contains(main().winScreen.get()));
}

TEST_F(RideTest, FinishOnTheLastCourseShowsCongratulations) {
    startCourse(15);
    frames(2);
    Main::gameOver = Main::levelPass = true;
    EXPECT_EQ(framesToResult(30), 10);
    EXPECT_EQ(main().result, "win");
    ASSERT_TRUE(main().congraScreen);
    EXPECT_TRUE(main().contains(main().congraScreen.get()));
}

// The second flag comes from the step of the k-th countdown frame: odd k loses, even k wins,
// whichever flag came first.
TEST_F(RideTest, SecondFlagDuringCountdownOddLosesEvenWins) {
    for (bool crashFirst : {true, false}) {
        for (int k = 1; k <= 19; ++k) {
            // The flags are static and outlive a course, so each pass relies on beginning with
            // both clear and the countdown back at 20.
            startCourse(1);
            frames(2);
            (crashFirst ? Main::gameOver : Main::levelPass) = true;
            frames(k);
            // Even k = 19 leaves one count, so the ride must still be running when the second flag
            // arrives.
            ASSERT_TRUE(rideRunning()) << k;
            (crashFirst ? Main::levelPass : Main::gameOver) = true;
            const int left = 20 - k;  // two per frame from now on
            // Rounds up, because an odd remainder still costs a whole frame: k = 1 leaves 19 and
            // takes 10 frames, k = 18 leaves 2 and takes 1.
            EXPECT_EQ(framesToResult(40), (left + 1) / 2) << "k " << k;
            // The flag that takes the last count decides, and the crash counts before the finish
            // within a frame. With 19 left, nine frames leave 1 and the crash uses it up: lost.
            // With 18 left, the ninth frame starts at 2, the crash makes it 1 and the finish makes
            // it 0: win.
            EXPECT_EQ(main().result, k % 2 ? "lost" : "win") << "k " << k << (crashFirst ? " crash first" : " finish first");
        }
    }
}

TEST_F(RideTest, CrashCountdownShowsLostAfterTwentyFramesWithTheMessageRestarting) {
    startCourse(1);
    frames(2);
    Main::gameOver = true;
    auto anim = Main::interfata->child<plat::MovieClip>("trickanim");
    ASSERT_TRUE(anim);
    frames(5);
    EXPECT_EQ(anim->currentFrame(), 2);  // sent back to frame 2 in every countdown frame
    auto trick = anim->child<plat::Container>("trick");
    ASSERT_TRUE(trick);
    EXPECT_EQ(trick->child<plat::TextField>("trickname")->text, "Lol NOOB");
    // With the crash flag alone one count goes per frame: 5 frames have passed, 15 of the 20
    // remain.
    EXPECT_EQ(framesToResult(30), 15);
    EXPECT_EQ(main().result, "lost");
    EXPECT_EQ(main().mesaj, "Try Again");
}

TEST_F(RideTest, EndStepFrameStepsNoPhysicsAndMovesNoArt) {
    startCourse(1);
    Main::isUp = true;
    frames(30);  // riding: the bike and its art move every frame
    Main::levelPass = true;
    // Nineteen of the 20 counts go here, so the single frame run below is exactly the end step.
    frames(19);
    ASSERT_TRUE(rideRunning());
    // Holding the art and the container here lets them be read after the end step, whatever that
    // step does to the members.
    const plat::DisplayPtr frameArt = main().playerCar;
    const auto container = main().levelContainer;
    const double artX = frameArt->x, artY = frameArt->y, artRot = frameArt->rotation;
    const double camX = container->x;
    b2World* world = main()._world.get();
    frames(1);
    EXPECT_FALSE(rideRunning());
    EXPECT_EQ(main().result, "win");
    EXPECT_EQ(frameArt->x, artX);
    EXPECT_EQ(frameArt->y, artY);
    EXPECT_EQ(frameArt->rotation, artRot);
    EXPECT_EQ(container->x, camX);
    // The end step empties the world but has to leave the b2World object itself alive, since this
    // raw pointer does not own it.
    EXPECT_EQ(world->GetBodyCount(), 0);
}

TEST_F(RideTest, AcceleratorDuringCountdownStartsTheLoopAndTheEndStepStopsIt) {
    startCourse(1);
    frames(2);
    Main::levelPass = true;
    Main::isUp = true;
    frames(1);
    EXPECT_TRUE(main().isAcc);
    ASSERT_TRUE(main().accCh);
    EXPECT_TRUE(main().accCh->playing());
    // A handle of its own, so the check after the end step looks at the very channel that was
    // playing.
    auto acc = main().accCh;
    framesToResult(30);
    EXPECT_FALSE(main().isAcc);
    EXPECT_FALSE(main().idleSndIsPlaying);
    EXPECT_FALSE(acc->playing());
}

TEST_F(RideTest, SoundOffAcceleratorStartsNothingUntilSoundComesOn) {
    Main::soundOn = false;
    startCourse(1);
    Main::isUp = true;
    frames(3);
    EXPECT_FALSE(main().isAcc);
    Main::soundOn = true;
    // The key has been held all along: the loop looks at isUp in every frame and needs no new
    // press once sound returns.
    frames(1);
    EXPECT_TRUE(main().isAcc);
}

TEST_F(RideTest, FinishedBikeWithTheGateOpenRestartsTheCourse) {
    startCourse(4);
    frames(5);
    const auto oldBike = Main::masina;
    const b2World* oldWorld = main()._world.get();
    Main::masina->finished = true;  // the control copies it from the frame art
    frames(1);
    ASSERT_TRUE(rideRunning());
    EXPECT_NE(Main::masina, oldBike);
    EXPECT_NE(main()._world.get(), oldWorld);
    // A finished bike with neither flag raised replays the same course; it does not move on to the
    // next.
    EXPECT_EQ(main().currentLevel, 4);
    EXPECT_FALSE(Main::masina->finished);
    // The rest of the frame ran on the new course: one step, then the art sync.
    b2Body* frame = Main::masina->bodyB;
    // Box2D works in metres and the art in stage units, 30 to the metre.
    EXPECT_DOUBLE_EQ(main().playerCar->x, frame->GetPosition().x * 30.0);
    EXPECT_DOUBLE_EQ(main().playerCar->y, frame->GetPosition().y * 30.0);
    EXPECT_NE(frame->GetLinearVelocity().y, 0.0f);  // gravity acted for one step
}

TEST_F(RideTest, PauseHoldsTheCountdown) {
    startCourse(1);
    frames(2);
    Main::gameOver = true;
    frames(5);
    main().pauseGame = true;
    frames(40);
    EXPECT_TRUE(rideRunning());
    // Five counted frames leave 20 - 5 = 15; the 40 paused ones would have used up the rest if
    // they counted.
    EXPECT_EQ(main().timeBeforEndScreen, 15);
    main().pauseGame = false;
    EXPECT_EQ(framesToResult(30), 15);
}

TEST_F(RideTest, FrozenFramesStandStillButKeepTheArtOnItsBodies) {
    for (int freeze = 0; freeze < 3; ++freeze) {
        startCourse(1);
        Main::isUp = true;
        frames(10);
        // A reference, so the same code can raise and lower whichever of the three flags this pass
        // tests.
        bool& flag = freeze == 0 ? main().pauseGame : freeze == 1 ? Main::exitScreenPop : Main::bigAdContainerOn;
        flag = true;
        b2Body* frame = Main::masina->bodyB;
        // Must be a copy: GetPosition returns a reference into the body, and comparing that with
        // itself later would prove nothing.
        const b2Vec2 at = frame->GetPosition();
        const double clock = main().gameTime;
        const std::string text = hudText("time").text;
        frames(20);
        EXPECT_EQ(frame->GetPosition(), at);
        EXPECT_EQ(main().gameTime, clock);
        EXPECT_EQ(hudText("time").text, text);
        EXPECT_DOUBLE_EQ(main().playerCar->x, at.x * 30.0);
        main().playerCar->x = -500;  // the art sync puts it back even while frozen
        frames(1);
        EXPECT_DOUBLE_EQ(main().playerCar->x, at.x * 30.0);
        // Lowered before the next pass, because a static flag left up would freeze that course too
        // and mix up the cases.
        flag = false;
        Main::isUp = false;
    }
}

TEST_F(RideTest, ClosingThePromotionPanelAddsTheTimeItStoodOpen) {
    startCourse(1);
    frames(3);
    const double before = main().gameTime;
    Main::bigAdContainerOn = true;
    frames(60);  // two seconds frozen
    EXPECT_EQ(main().gameTime, before);
    Main::bigAdContainerOn = false;
    // Read before the closing frame, whose addition to gameTime is measured from this value. The
    // frozen frames left it alone, so the whole time the panel stood open is added at once.
    const double start = main().initialTime;
    frames(1);
    const double now = app->runtime().getTimer();
    EXPECT_EQ(main().gameTime, before + (now - start));
    EXPECT_GE(main().gameTime - before, 2000);
}

TEST_F(RideTest, WheelArtTurnsAHundredthOfADegreeMore) {
    startCourse(1);
    frames(2);
    for (b2Body* body : Main::dinamicObjects) {
        const plat::DisplayObject* art = bodyArt(body);
        // The float angle is widened before the conversion to degrees, as the 1e-9 tolerance
        // needs. At angle 0 a wheel must show 0.01 and other art 0.
        const double expected = static_cast<double>(body->GetAngle()) * 180 / 3.14159265358979323846 +
                                (art->name == "RoataF" || art->name == "RoataB" ? 0.01 : 0);
        EXPECT_NEAR(art->rotation, expected, 1e-9) << art->name;
    }
}

TEST_F(RideTest, FlipTextsComeFromTheListAndNameTheFlip) {
    startCourse(1);
    frames(1);
    auto anim = Main::interfata->child<plat::MovieClip>("trickanim");
    int named = 0;
    for (int i = 0; i < 200; ++i) {
        const bool back = i % 2;
        Main::showTextTrick(back);
        EXPECT_EQ(anim->currentFrame(), 2);
        const std::string text = anim->child<plat::Container>("trick")->child<plat::TextField>("trickname")->text;
        if (text == "backFlip" || text == "frontFlip") {
            EXPECT_EQ(text, back ? "backFlip" : "frontFlip");
            ++named;
        } else {
            // The search skips the first two entries of textArray, so showing either of those for
            // a flip fails here.
            EXPECT_NE(std::find(Main::textArray.begin() + 2, Main::textArray.end(), text), Main::textArray.end()) << text;
        }
    }
    // Both sources must turn up within the 200 calls; the seed set in the fixture makes the draws
    // repeat from run to run.
    EXPECT_GT(named, 0);
    EXPECT_LT(named, 200);
}

TEST_F(RideTest, RandomNumberCoversItsRangeAndRepeatsWithTheSeed) {
    std::vector<int> seen(8, 0);
    Main::seedRandom(42);
    std::vector<double> first;
    for (int i = 0; i < 400; ++i) {
        const double v = Main::randomNumber(0, 7);
        ASSERT_GE(v, 0);
        ASSERT_LE(v, 7);
        ASSERT_EQ(v, std::floor(v));
        ++seen[static_cast<int>(v)];
        first.push_back(v);
    }
    // Both ends of the range are included, so all eight values must appear; 400 draws give about
    // 50 of each.
    for (int n : seen) EXPECT_GT(n, 0);
    // The same seed must restart the sequence from its first draw, so nothing else may draw
    // between here and the comparison.
    Main::seedRandom(42);
    for (double v : first) EXPECT_EQ(Main::randomNumber(0, 7), v);
    for (int i = 0; i < 50; ++i) {
        const double d = Main::randomNumber();  // 1 to 21 by default
        EXPECT_GE(d, 1);
        EXPECT_LE(d, 21);
    }
}

}  // namespace
