// The game executable as a user runs it: exit statuses, the headless screenshot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const fs::path kGame = fs::path(BRACKWEN_BINARY_DIR) / "brackwen";

class Executable : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        ASSERT_TRUE(fs::exists(kGame)) << "build the brackwen target first: " << kGame;
        dir = fs::temp_directory_path() / ("brackwen-exe-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // Runs the game with the arguments; returns its exit status (-1 when it died of a signal).
    int run(const std::string& args) {
        const std::string cmd = "SDL_AUDIODRIVER=dummy timeout 120 '" + kGame.string() + "' --data-dir '" + (dir / "data").string() +
                                "' " + args + " >'" + (dir / "out.txt").string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string output() {
        std::ifstream in(dir / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Waits for the child to end, with its wait status in *status; false, the child killed, when it
// is still running after 10 s.
bool endsWithin10s(pid_t child, int* status) {
    pid_t done = 0;
    for (int i = 0; i < 200 && (done = ::waitpid(child, status, WNOHANG)) == 0; ++i) ::usleep(50000);
    if (done != 0) return true;
    ::kill(child, SIGKILL);
    ::waitpid(child, status, 0);
    return false;
}

TEST_F(Executable, HeadlessRunWritesTheTitleAndExitsCleanly) {
    const fs::path png = dir / "title.png";
    ASSERT_EQ(run("--headless --frames 100 --screenshot '" + png.string() + "'"), 0) << output();
    ASSERT_TRUE(fs::exists(png));
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST_F(Executable, ScriptedRideExitsCleanly) {
    std::ofstream(dir / "in.txt") << "95 click playTitle\n100 click playInstr\n105 click level1\n110 keydown Up\n";
    EXPECT_EQ(run("--headless --frames 200 --input '" + (dir / "in.txt").string() + "' --screenshot '" +
                  (dir / "ride.png").string() + "'"),
              0)
        << output();
}

TEST_F(Executable, BadInputIsOneLineAndStatusTwo) {
    std::ofstream(dir / "bad.json") << "{ \"siteUrl\": \"file:///etc/passwd\" }";
    std::ofstream(dir / "bad.txt") << "10 click\n";
    const struct {
        std::string args;
        std::string says;
    } cases[] = {
        {"--frames", "--frames"},
        {"--nonsense", "--nonsense"},
        {"--headless --frames 5 --settings '" + (dir / "bad.json").string() + "'", "bad.json"},
        {"--headless --frames 5 --input '" + (dir / "bad.txt").string() + "'", "bad.txt\":1"},
        {"--headless --frames 5 --input '" + dir.string() + "'", "\"" + dir.string() + "\": cannot read the input script"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run(c.args), 2);
        EXPECT_NE(output().find(c.says), std::string::npos) << output();
    }
}

// Files far past any real size are refused from their size, with one line and status 2: a
// 6 GB sparse settings file under a 3 GB address-space limit once ended in std::bad_alloc.
TEST_F(Executable, HugeSettingsAndScriptsAreOneLineAndStatusTwo) {
    for (const char* name : {"huge.json", "huge.txt"}) {
        const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, off_t{6} << 30), 0);
        ::close(fd);
    }
    const struct {
        std::string args, says;
    } cases[] = {
        {"--settings '" + (dir / "huge.json").string() + "'",
         "\"" + (dir / "huge.json").string() + "\": cannot be read (6442450944 bytes, more than the 4194304 it may have)\n"},
        {"--input '" + (dir / "huge.txt").string() + "'",
         "\"" + (dir / "huge.txt").string() +
             "\": cannot read the input script (6442450944 bytes, more than the 4194304 it may have)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        EXPECT_EQ(run("--headless --frames 5 " + c.args), 2);
        EXPECT_EQ(output(), c.says);
    }
}

// A path with a newline is quoted in the message, which stays one line.
TEST_F(Executable, PathsInMessagesStayOnOneLine) {
    const fs::path bad = dir / "two\nlines.json";
    std::ofstream(bad) << "{ \"siteUrl\": \"https://:8080\" }";
    EXPECT_EQ(run("--headless --frames 5 --settings '" + bad.string() + "'"), 2);
    EXPECT_EQ(output(), "\"" + dir.string() +
                            "/two\\nlines.json\": setting \"siteUrl\" is not an http or https address (it has no host): "
                            "\"https://:8080\"\n");
}

// FIFOs in the place of the saved progress and its key: the game neither waits on them nor
// follows them; it says so, keeps them aside and runs from the defaults.
TEST_F(Executable, FifosInThePlaceOfSavedFilesDoNotHangTheGame) {
    fs::create_directories(dir / "data");
    ASSERT_EQ(::mkfifo((dir / "data" / "progress.dat").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((dir / "data" / "progress.key").c_str(), 0600), 0);
    EXPECT_EQ(run("--headless --frames 100"), 0) << output();
    EXPECT_NE(output().find("progress.key"), std::string::npos) << output();
    EXPECT_TRUE(fs::exists(dir / "data" / "progress.dat.damaged-1"));
    EXPECT_TRUE(fs::exists(dir / "data" / "progress.key.damaged-1"));
}

// A headless run without --frames goes on until it is told to stop: SIGTERM ends it.
TEST_F(Executable, HeadlessRunEndsOnSigterm) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string data = (dir / "data").string();
        ::execl(kGame.c_str(), kGame.c_str(), "--headless", "--data-dir", data.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::sleep(2);  // well into the run: the sound device is open and frames are going
    ASSERT_EQ(::kill(child, SIGTERM), 0);
    int status = 0;
    if (!endsWithin10s(child, &status)) FAIL() << "still running 10 s after SIGTERM";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
}

// A windowed run (SDL's dummy video driver: a window that shows nowhere) ends on SIGTERM and
// SIGINT as a program that does not catch them does, so that a shell sees 143 and 130, not the
// 0 of a closed window.
TEST_F(Executable, WindowedRunEndsOnSigtermAndSigintAsKilled) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        const fs::path data = dir / ("data-" + std::to_string(sig));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("SDL_VIDEODRIVER", "dummy", 1);
            ::setenv("SDL_AUDIODRIVER", "dummy", 1);
            ::setenv("DISPLAY", "none", 0);  // the dummy driver needs none, the game asks for one
            const std::string out = (dir / "out.txt").string();
            const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (fd >= 0) {
                ::dup2(fd, 1);
                ::dup2(fd, 2);
            }
            ::execl(kGame.c_str(), kGame.c_str(), "--data-dir", data.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // The title reads the saved progress, which makes the data folder: frames are running.
        for (int i = 0; i < 600 && !fs::exists(data); ++i) ::usleep(50000);
        EXPECT_TRUE(fs::exists(data)) << output();
        ASSERT_EQ(::kill(child, sig), 0);
        int status = 0;
        if (!endsWithin10s(child, &status)) FAIL() << "still running 10 s after the signal";
        ASSERT_TRUE(WIFSIGNALED(status)) << "exited with " << WEXITSTATUS(status) << ": " << output();
        EXPECT_EQ(128 + WTERMSIG(status), 128 + sig);
        EXPECT_EQ(output(), "");
    }
}

}  // namespace
