// The game as a desktop program: installed into a prefix with cmake --install, moved, and run from
// there with the installed art only; its desktop entry and AppStream metadata pass the validators.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

const std::string kId = "example.brackwen.Brackwen";

class Install : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string tmpl = (fs::temp_directory_path() / "brackwen-install-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        // Installed into one prefix, then moved: nothing may depend on where it was installed.
        const fs::path first = root_ / "first";
        installStatus_ = sh("'" BRACKWEN_CMAKE_COMMAND "' --install '" BRACKWEN_BINARY_DIR "' --prefix '" +
                            first.string() + "'");
        if (installStatus_ == 0) fs::rename(first, root_ / "moved");
    }
    static void TearDownTestSuite() { fs::remove_all(root_); }

    void SetUp() override { ASSERT_EQ(installStatus_, 0) << output(); }

    // Runs a shell command with its output in a file; returns the exit status (-1: a signal).
    static int sh(const std::string& command) {
        const int status = std::system((command + " >'" + (root_ / "out.txt").string() + "' 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    static std::string output() {
        std::ifstream in(root_ / "out.txt");
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static fs::path prefix() { return root_ / "moved"; }
    static int runGame(const std::string& args) {
        return sh("SDL_AUDIODRIVER=dummy timeout 120 '" + (prefix() / "bin/brackwen").string() + "' --data-dir '" +
                  (root_ / "data").string() + "' " + args);
    }

    static inline fs::path root_;
    static inline int installStatus_ = -1;
};

TEST_F(Install, PutsEachFileInItsPlace) {
    for (const char* file : {"bin/brackwen", "share/brackwen/library.json", "share/brackwen/sounds/music.wav",
                             "share/brackwen/levels/level15.json"})
        EXPECT_TRUE(fs::is_regular_file(prefix() / file)) << file;
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/applications" / (kId + ".desktop")));
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps" / (kId + ".svg")));
    EXPECT_TRUE(fs::is_regular_file(prefix() / "share/metainfo" / (kId + ".metainfo.xml")));
    EXPECT_FALSE(fs::exists(prefix() / "share/brackwen/README.md"));  // the art library only
}

TEST_F(Install, MovedPrefixRunsWithItsOwnArt) {
    const fs::path png = root_ / "title.png";
    ASSERT_EQ(runGame("--headless --frames 100 --screenshot '" + png.string() + "'"), 0) << output();
    ASSERT_TRUE(fs::exists(png));
    EXPECT_GT(fs::file_size(png), 10000u);  // the drawn title, not an empty frame

    // Without the installed manifest it stops, naming the installed place: it never falls back
    // to the source tree's art.
    const fs::path manifest = prefix() / "share/brackwen/library.json";
    fs::rename(manifest, root_ / "library.json");
    const int status = runGame("--headless --frames 10");
    const std::string said = output();
    fs::rename(root_ / "library.json", manifest);
    EXPECT_EQ(status, 1) << said;
    EXPECT_NE(said.find(manifest.string()), std::string::npos) << said;
    EXPECT_EQ(said.find(BRACKWEN_SOURCE_DIR), std::string::npos) << said;
}

TEST_F(Install, DesktopEntryAndMetadataPassTheValidators) {
    const fs::path desktop = prefix() / "share/applications" / (kId + ".desktop");
    EXPECT_EQ(sh("desktop-file-validate '" + desktop.string() + "'"), 0) << output();
    EXPECT_EQ(output(), "");
    const fs::path metainfo = prefix() / "share/metainfo" / (kId + ".metainfo.xml");
    EXPECT_EQ(sh("appstreamcli validate --no-net '" + metainfo.string() + "'"), 0) << output();
}

}  // namespace
