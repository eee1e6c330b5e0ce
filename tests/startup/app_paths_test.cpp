// Where a program finds the art library: beside its executable, installed or in a build tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/app_paths.h"

namespace fs = std::filesystem;

namespace {

class ArtPlace : public ::testing::Test {
protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "brackwen-paths-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
    }
    void TearDown() override { fs::remove_all(root); }
    void touch(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "{}";
    }
    fs::path root;
};

TEST_F(ArtPlace, InstalledPrefixBuildTreeOrNeither) {
    // An installed prefix: bin/ beside share/brackwen/.
    touch(root / "prefix/share/brackwen/library.json");
    fs::create_directories(root / "prefix/bin");
    EXPECT_EQ(plat::findArtLibrary(root / "prefix/bin"), root / "prefix/share/brackwen/library.json");

    // A build tree: the art folder beside the executable.
    touch(root / "build/art/library.json");
    EXPECT_EQ(plat::findArtLibrary(root / "build"), root / "build/art/library.json");

    // Neither: nothing, and the places looked at are named.
    fs::create_directories(root / "elsewhere/bin");
    std::string looked;
    EXPECT_EQ(plat::findArtLibrary(root / "elsewhere/bin", &looked), fs::path());
    EXPECT_NE(looked.find((root / "elsewhere/share/brackwen/library.json").string()), std::string::npos) << looked;
    EXPECT_NE(looked.find((root / "elsewhere/bin/art/library.json").string()), std::string::npos) << looked;

    // A folder named like the manifest is not one.
    fs::create_directories(root / "odd/bin/art/library.json");
    EXPECT_EQ(plat::findArtLibrary(root / "odd/bin"), fs::path());
}

TEST(ArtPlaceOfThisProgram, IsTheBuildTreesLinkToTheSourceArt) {
    EXPECT_EQ(plat::executableDirectory(), fs::path(BRACKWEN_BINARY_DIR));
    const fs::path found = plat::findArtLibrary();
    EXPECT_EQ(found, fs::path(BRACKWEN_BINARY_DIR) / "art/library.json");
    EXPECT_TRUE(fs::equivalent(found, fs::path(BRACKWEN_ART_DIR) / "library.json"));
}

}  // namespace
