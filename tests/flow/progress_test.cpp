// Saved progress read at the first title: stored entries, short and long ones, and values that
// the game never writes.
#include "tests/flow/flow_fixture.h"

namespace {

using flow::be32;
using flow::Bytes;

// Puts entries in the local store, brings the app to the title and checks the currentLevel and
// selectableLevel that come out. The entries have to be written before launch, because reaching
// the title is what loads them. An entry counts when it has at least four bytes, read as a
// big-endian signed number; without one the value is 1.
class Progress : public flow::FlowTest {};

TEST_F(Progress, FreshInstallKeepsTheDefaults) {
    launch();
    EXPECT_EQ(m().currentLevel, 1);
    EXPECT_EQ(m().selectableLevel, 1);
}

struct LoadCase {
    const char* name;
    // nullopt leaves the entry out of the store, while empty Bytes stores one of zero length.
    std::optional<Bytes> current, selectable;
    double currentAfter, selectableAfter;
};

class ProgressLoad : public Progress, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(ProgressLoad, ReadsTheStoredEntries) {
    const LoadCase& c = GetParam();
    if (c.current) plat::EncryptedLocalStore::setItem("currentLevel", *c.current);
    if (c.selectable) plat::EncryptedLocalStore::setItem("selectableLevel", *c.selectable);
    launch();
    EXPECT_EQ(m().currentLevel, c.currentAfter);
    EXPECT_EQ(m().selectableLevel, c.selectableAfter);
}

// Current is capped by the selectable value that results from its own limits: 12 with 4 gives 4,
// and 7 with no selectable gives 1, since the missing limit counts as 1.
INSTANTIATE_TEST_SUITE_P(Entries, ProgressLoad,
    ::testing::Values(
        LoadCase{"both", be32(3), be32(6), 3, 6},
        LoadCase{"all_unlocked", be32(15), Bytes{0, 0, 0, 0x0f}, 15, 15},
        LoadCase{"only_selectable", std::nullopt, be32(5), 1, 5},
        LoadCase{"short_entries_count_as_missing", Bytes{0, 0, 3}, Bytes{0, 0, 0}, 1, 1},
        LoadCase{"empty_entries_count_as_missing", Bytes{}, Bytes{}, 1, 1},
        LoadCase{"bytes_after_the_fourth_ignored", Bytes{0, 0, 0, 2, 0xff, 0xff}, Bytes{0, 0, 0, 9, 7}, 2, 9},
        // Values the game never writes are brought into 1 <= current <= selectable <= 15.
        LoadCase{"selectable_above_15", be32(3), be32(99), 3, 15},
        LoadCase{"selectable_zero", be32(1), be32(0), 1, 1},
        LoadCase{"negative", be32(-4), be32(-1), 1, 1},
        LoadCase{"current_above_selectable", be32(12), be32(4), 4, 4},
        LoadCase{"current_without_selectable", be32(7), std::nullopt, 1, 1}),
    [](const auto& info) { return info.param.name; });

TEST_F(Progress, StoredCurrentCourseStartsFromPlaySelectLvl) {
    launch(3, 5);
    startRide(m().currentLevel);
    EXPECT_EQ(m().currentLevel, 3);
    EXPECT_TRUE(m().getChildByName("Interfata"));
}

TEST_F(Progress, DamagedStoreStartsAtTheDefaultsAndSaysSo) {
    plat::EncryptedLocalStore::setItem("selectableLevel", be32(8));
    const auto file = app.dataDir() / "progress.dat";
    std::FILE* f = std::fopen(file.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    // Overwriting the last byte in place keeps the file's length, so the damage has to be noticed
    // from the contents.
    std::fseek(f, -1, SEEK_END);
    std::fputc(0x42, f);
    std::fclose(f);
    ::testing::internal::CaptureStderr();
    launch();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(file.string()), std::string::npos) << err;
    EXPECT_EQ(m().selectableLevel, 1);
    EXPECT_TRUE(std::filesystem::exists(app.dataDir() / "progress.dat.damaged-1"));
}

}  // namespace
