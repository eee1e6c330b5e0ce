// The encrypted store against real files in a temp directory.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "platform/quote.h"
#include "platform/store.h"
#include "platform/store_detail.h"

namespace fs = std::filesystem;
using plat::EncryptedLocalStore;
using plat::quotePath;
using Bytes = EncryptedLocalStore::Bytes;

namespace {

// Fixture that gives each test a store in a new temporary folder. The store is reached through
// static calls and remembers one directory for the process, so SetUp points it at this test's
// folder and relaunch() sets the same one again to stand for a new start. The helpers read and
// write the store's files behind its back, to damage them or to see what it left.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the chosen name over the X's in this string, so it must be modifiable and
        // is read only after the call.
        std::string tmpl = (fs::path(::testing::TempDir()) / "brackwen-store-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        // Named but not created: the store has to make it on the first write. Files that must stay
        // outside the store's folder go directly into root.
        dir = root / "data";
        EncryptedLocalStore::setDirectory(dir);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path data() const { return dir / "progress.dat"; }
    fs::path key() const { return dir / "progress.key"; }

    // A file that cannot be opened reads as no bytes, the same as an empty one, so tests that care
    // about the difference check fs::exists too.
    static Bytes readAll(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    // Overwrites the file in place, so an existing file keeps its mode and its other names.
    static void writeAll(const fs::path& p, const Bytes& b) {
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    }
    std::vector<std::string> namesInDir() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order; sorting lets tests compare the whole list, which
        // also shows that no temporary file stayed behind.
        std::sort(names.begin(), names.end());
        return names;
    }
    // A fresh launch: the store prepares its directory again.
    void relaunch() { EncryptedLocalStore::setDirectory(dir); }

    fs::path root, dir;
};

TEST_F(StoreTest, FreshDirectoryReadsAsMissingAndMakesNoFile) {
    // A read must not make a key as a side effect. The key appears with the first write, as the
    // next test shows.
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    EXPECT_FALSE(fs::exists(key()));
    EXPECT_FALSE(fs::exists(data()));
}

TEST_F(StoreTest, FirstWriteCreatesTheDirectoryKeyAndData) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 4}));
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(fs::file_size(key()), 32u);
    EXPECT_TRUE(fs::exists(data()));
    EXPECT_EQ(namesInDir(), (std::vector<std::string>{"progress.dat", "progress.key"}));
}

struct RoundTripCase {
    const char* name;
    std::string key;
    Bytes value;
};

// Each value is written, the store relaunched, and the value read back, so it has to come through
// a fresh start and not just through the run that wrote it.
class StoreRoundTrip : public StoreTest, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(StoreRoundTrip, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    ASSERT_TRUE(EncryptedLocalStore::setItem(c.key, c.value));
    relaunch();
    auto got = EncryptedLocalStore::getItem(c.key);
    // Needed apart from the comparison: for the empty value it separates an entry that holds no
    // bytes from an entry that is missing.
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, c.value);
}

INSTANTIATE_TEST_SUITE_P(Values, StoreRoundTrip,
    ::testing::Values(RoundTripCase{"four", "currentLevel", {0, 0, 0, 4}},
                      RoundTripCase{"empty", "selectableLevel", {}},
                      RoundTripCase{"zeros_and_ff", "k", {0, 0xff, 0, 0xff, 0x80}},
                      RoundTripCase{"empty_key", "", {1, 2, 3}},
                      RoundTripCase{"large", "big", Bytes(100000, 0xab)},
                      RoundTripCase{"utf8_key", "niv\xc3\xa9l", {7}}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, EntriesAreIndependentAndWritesReplace) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 3}));
    ASSERT_TRUE(EncryptedLocalStore::setItem("selectableLevel", {0, 0, 0, 5}));
    // Replaces the first entry while the second is in the file. A write that stored only its own
    // entry would lose selectableLevel here.
    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 4}));
    EXPECT_EQ(EncryptedLocalStore::getItem("currentLevel"), (Bytes{0, 0, 0, 4}));
    EXPECT_EQ(EncryptedLocalStore::getItem("selectableLevel"), (Bytes{0, 0, 0, 5}));
    EncryptedLocalStore::removeItem("currentLevel");
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    EXPECT_EQ(EncryptedLocalStore::getItem("selectableLevel"), (Bytes{0, 0, 0, 5}));
}

TEST_F(StoreTest, DataIsEncryptedWithAFreshNonceEachWrite) {
    const Bytes secret = {'P', 'L', 'A', 'I', 'N', 'T', 'E', 'X', 'T', '!'};
    ASSERT_TRUE(EncryptedLocalStore::setItem("marker-key-name", secret));
    const Bytes first = readAll(data());
    // The same key and value again, so nothing but the encryption can make the two files differ.
    // If the nonce were reused, the files would be equal.
    ASSERT_TRUE(EncryptedLocalStore::setItem("marker-key-name", secret));
    const Bytes second = readAll(data());
    EXPECT_NE(first, second);
    const std::string text(first.begin(), first.end());
    EXPECT_EQ(text.find("PLAINTEXT"), std::string::npos);
    // The names of the entries must be hidden as well as their values.
    EXPECT_EQ(text.find("marker-key-name"), std::string::npos);
}

TEST_F(StoreTest, KeyAndDataAreReadableByTheOwnerOnly) {
    // With the mask at 0 the files get just the mode the store asks for. A strict mask could hide
    // a loose request: 0666 under a mask of 077 also ends as 0600. The mask holds for the whole
    // process, so it is put back before an ASSERT can leave the test.
    const mode_t old = ::umask(0);
    const bool ok = EncryptedLocalStore::setItem("a", {1});
    ::umask(old);
    ASSERT_TRUE(ok);
    struct stat st {};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(data().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(StoreTest, LooseKeyPermissionsAreTightenedOnUse) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {1}));
    ::chmod(key().c_str(), 0644);
    relaunch();
    // Loose permissions alone do not count as damage: the key is still used and the entry still
    // reads. The hard-linked key further down is treated differently.
    EXPECT_EQ(EncryptedLocalStore::getItem("a"), (Bytes{1}));
    struct stat st {};
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// One way to spoil a sealed file: the function changes the file's bytes in place before they are
// written back.
struct DamageCase {
    const char* name;
    std::function<void(Bytes&)> damage;
};

class StoreDamage : public StoreTest, public ::testing::WithParamInterface<DamageCase> {};

// Damages a good file and then follows it through three stages: the read that finds it, the copy
// kept aside, and the first write afterwards.
TEST_P(StoreDamage, DamagedFileIsKeptAsideReportedOnceAndReadsAsMissing) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 7}));
    Bytes bytes = readAll(data());
    GetParam().damage(bytes);
    writeAll(data(), bytes);
    relaunch();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    // The second read finds no data file, since the first moved it away, so it has nothing to
    // report. The count of one newline below covers both reads.
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();

    EXPECT_NE(err.find(quotePath(data())), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const fs::path aside = dir / "progress.dat.damaged-1";
    ASSERT_TRUE(fs::exists(aside));
    // The copy holds the damaged bytes unchanged, so whatever could still be recovered from them
    // is not lost.
    EXPECT_EQ(readAll(aside), bytes);
    EXPECT_FALSE(fs::exists(data()));

    // A new write starts afresh and leaves the damaged copy alone.
    ASSERT_TRUE(EncryptedLocalStore::setItem("selectableLevel", {0, 0, 0, 2}));
    EXPECT_EQ(readAll(aside), bytes);
    EXPECT_EQ(EncryptedLocalStore::getItem("selectableLevel"), (Bytes{0, 0, 0, 2}));
    // The new file holds only what was written after the damage; nothing of the old one is carried
    // over.
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
}

// The changes reach different parts of the file. The header_only case keeps 5 bytes, including
// byte 4 that unknown_version alters, so it is refused for what is missing. The empty case shows
// that a file of no bytes is damaged and not the same as an absent one.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreDamage,
    ::testing::Values(DamageCase{"flipped_ciphertext_byte", [](Bytes& b) { b.back() ^= 0x01; }},
                      DamageCase{"flipped_nonce_byte", [](Bytes& b) { b[10] ^= 0x40; }},
                      DamageCase{"truncated", [](Bytes& b) { b.resize(b.size() / 2); }},
                      DamageCase{"header_only", [](Bytes& b) { b.resize(5); }},
                      DamageCase{"empty", [](Bytes& b) { b.clear(); }},
                      DamageCase{"wrong_magic", [](Bytes& b) { b[0] = 'X'; }},
                      DamageCase{"unknown_version", [](Bytes& b) { b[4] = 9; }},
                      DamageCase{"text", [](Bytes& b) { b = Bytes{'h', 'e', 'l', 'l', 'o', '\n'}; }}),
    [](const auto& info) { return info.param.name; });

// Each round saves, spoils and reads, which moves one file aside. In the second round the name
// ending in 1 is taken, so the copy must get 2 and not replace the first. The round number in the
// bytes tells the copies apart.
TEST_F(StoreTest, SecondDamagedFileGetsTheNextFreeName) {
    for (int round = 1; round <= 2; ++round) {
        ASSERT_TRUE(EncryptedLocalStore::setItem("k", {static_cast<uint8_t>(round)}));
        writeAll(data(), {'x', static_cast<uint8_t>(round)});
        ::testing::internal::CaptureStderr();
        // There is no relaunch after the file was changed: the read has to see what is on the disk
        // now, not what the store wrote earlier.
        EXPECT_FALSE(EncryptedLocalStore::getItem("k").has_value());
        ::testing::internal::GetCapturedStderr();
    }
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-1"), (Bytes{'x', 1}));
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-2"), (Bytes{'x', 2}));
}

// Without its key the data cannot be opened, but it is not thrown away either. If it stayed in
// place, the next write, which makes a new key, would replace it.
TEST_F(StoreTest, MissingKeyFileKeepsTheDataAside) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("selectableLevel", {0, 0, 0, 9}));
    const Bytes sealed = readAll(data());
    fs::remove(key());
    relaunch();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("selectableLevel").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(quotePath(data())), std::string::npos) << err;
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-1"), sealed);

    ASSERT_TRUE(EncryptedLocalStore::setItem("selectableLevel", {0, 0, 0, 1}));
    // Checked again after the write: neither the new key nor the new data may touch the copy.
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-1"), sealed);
    EXPECT_EQ(EncryptedLocalStore::getItem("selectableLevel"), (Bytes{0, 0, 0, 1}));
}

TEST_F(StoreTest, DamagedKeyFileKeepsKeyAndDataAside) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {5}));
    const Bytes sealed = readAll(data());
    // Three bytes in place of the 32 that a key file has. The data sealed with the lost key
    // becomes unreadable with it, so both files are expected aside.
    writeAll(key(), {1, 2, 3});
    relaunch();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(quotePath(key())), std::string::npos) << err;
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-1"), sealed);
    EXPECT_EQ(readAll(dir / "progress.key.damaged-1"), (Bytes{1, 2, 3}));
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {6}));
    EXPECT_EQ(EncryptedLocalStore::getItem("a"), (Bytes{6}));
}

// Here the key and the data are each well formed but do not belong together, so the mismatch can
// show only when the data is opened.
TEST_F(StoreTest, DataSealedWithAnotherKeyIsKeptAside) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {5}));
    const Bytes sealed = readAll(data());
    fs::remove(data());
    fs::remove(key());
    // With the key file gone, this write has to make another one, even though the store was not
    // relaunched.
    ASSERT_TRUE(EncryptedLocalStore::setItem("b", {1}));  // a new key
    writeAll(data(), sealed);                              // the old key's data

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(quotePath(data())), std::string::npos);
    EXPECT_EQ(readAll(dir / "progress.dat.damaged-1"), sealed);
}

struct KillCase {
    const char* name;
    bool truncatedCopy;  // the temp holds the first half of a real sealed file, else garbage
};

// Builds by hand what an interrupted write leaves: a good data file with a stray temporary file
// beside it. StoreBatchKill below gets there with a real kill.
class StoreKill : public StoreTest, public ::testing::WithParamInterface<KillCase> {};

// A kill between creating the temp file and the rename leaves the temp behind: the old contents
// still read, the next launch clears the temp, and later writes work.
TEST_P(StoreKill, InterruptedWriteLeavesTheOldContents) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 2}));
    Bytes partial = readAll(data());
    if (GetParam().truncatedCopy)
        partial.resize(partial.size() / 2);
    else
        partial = Bytes(37, 0x5a);
    // The name must have the form that the store clears at launch, as the test expects the file to
    // be gone after relaunch().
    const fs::path temp = dir / "progress.dat.tmp-Ab12Cd";
    writeAll(temp, partial);

    ::testing::internal::CaptureStderr();
    // Read once before the relaunch as well: the temporary file must do no harm even while it is
    // still there.
    EXPECT_EQ(EncryptedLocalStore::getItem("currentLevel"), (Bytes{0, 0, 0, 2}));
    relaunch();
    EXPECT_EQ(EncryptedLocalStore::getItem("currentLevel"), (Bytes{0, 0, 0, 2}));
    // A leftover temporary file is an ordinary event, not damage, so clearing it prints nothing.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(fs::exists(temp));

    ASSERT_TRUE(EncryptedLocalStore::setItem("currentLevel", {0, 0, 0, 3}));
    EXPECT_EQ(EncryptedLocalStore::getItem("currentLevel"), (Bytes{0, 0, 0, 3}));
    EXPECT_EQ(namesInDir(), (std::vector<std::string>{"progress.dat", "progress.key"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, StoreKill,
    ::testing::Values(KillCase{"truncated_temp", true}, KillCase{"garbage_temp", false}),
    [](const auto& info) { return info.param.name; });

// Several entries written as one: a real kill (SIGKILL) of a child process at each step of the
// write leaves either the old pair or the new one.
using plat::store_detail::WriteStep;

// A point in the write at which the child dies, and whether the new values must be found
// afterwards.
struct BatchKillCase {
    const char* name;
    WriteStep step;
    bool newPair;  // what the file holds after a kill there
};

class StoreBatchKill : public StoreTest, public ::testing::WithParamInterface<BatchKillCase> {};

// The old pair is 6 and 7, the new one 7 and 8. The parent writes the old pair, a child is killed
// while it writes the new one, and the parent then reads both entries. A mixture, such as 7 and 7,
// would match neither expectation.
TEST_P(StoreBatchKill, KillAtAnyStepLeavesTheOldPairOrTheNew) {
    ASSERT_TRUE(EncryptedLocalStore::setItems({{"currentLevel", {0, 0, 0, 6}}, {"selectableLevel", {0, 0, 0, 7}}}));
    // The child inherits the store's directory, so it writes to the same files. The hook it sets
    // exists only in its own memory, which leaves the parent's later calls undisturbed.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const WriteStep at = GetParam().step;
        plat::store_detail::setWriteStepHook([at](WriteStep s) {
            // SIGKILL cannot be caught, so no destructor or cleanup runs in the child and the
            // files stay exactly as they are at this step.
            if (s == at) ::raise(SIGKILL);
        });
        EncryptedLocalStore::setItems({{"currentLevel", {0, 0, 0, 7}}, {"selectableLevel", {0, 0, 0, 8}}});
        ::_exit(0);  // the step was never reached
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that reached its _exit(0) would have tested nothing, so only death by this signal
    // lets the test go on.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "status " << status;

    relaunch();
    ::testing::internal::CaptureStderr();
    const auto current = EncryptedLocalStore::getItem("currentLevel");
    const auto selectable = EncryptedLocalStore::getItem("selectableLevel");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const Bytes wantCurrent = GetParam().newPair ? Bytes{0, 0, 0, 7} : Bytes{0, 0, 0, 6};
    const Bytes wantSelectable = GetParam().newPair ? Bytes{0, 0, 0, 8} : Bytes{0, 0, 0, 7};
    EXPECT_EQ(current, wantCurrent);
    EXPECT_EQ(selectable, wantSelectable);
    // Kills before the rename leave a temporary file; the relaunch above must have removed it.
    EXPECT_EQ(namesInDir(), (std::vector<std::string>{"progress.dat", "progress.key"}));
}

// The answer changes at Renamed. Up to Closed the new contents exist only under the temporary
// name, and the rename puts both entries in place at once. A step added to the write needs a row
// on the proper side of it.
INSTANTIATE_TEST_SUITE_P(Steps, StoreBatchKill,
    ::testing::Values(BatchKillCase{"temp_created", WriteStep::TempCreated, false},
                      BatchKillCase{"half_written", WriteStep::HalfWritten, false},
                      BatchKillCase{"written", WriteStep::Written, false},
                      BatchKillCase{"synced", WriteStep::Synced, false},
                      BatchKillCase{"closed", WriteStep::Closed, false},
                      BatchKillCase{"renamed", WriteStep::Renamed, true},
                      BatchKillCase{"directory_synced", WriteStep::DirectorySynced, true}),
    [](const auto& info) { return info.param.name; });

TEST_F(StoreTest, BatchIsOneReplacementOfTheFile) {
    int renames = 0;
    // Adds 1 for each rename and 0 for other steps. The hook refers to a local variable, so it is
    // removed before the ASSERT, which could otherwise leave the test with the hook pointing at a
    // dead variable.
    plat::store_detail::setWriteStepHook([&](WriteStep s) { renames += s == WriteStep::Renamed; });
    const bool ok = EncryptedLocalStore::setItems({{"a", {1}}, {"b", {2}}, {"a", {3}}});
    plat::store_detail::setWriteStepHook(nullptr);
    ASSERT_TRUE(ok);
    EXPECT_EQ(renames, 1);
    EXPECT_EQ(EncryptedLocalStore::getItem("a"), (Bytes{3}));  // the later of two for one key
    EXPECT_EQ(EncryptedLocalStore::getItem("b"), (Bytes{2}));
}

// Something other than a regular file in the place of the data or the key: a symbolic link
// (to a file outside the folder), a FIFO (which would block a plain open for ever), a Unix
// socket (which no open reaches: ENXIO) or a dangling link. It counts as a damaged file: kept
// aside, one line, never followed.
struct StrangeFileCase {
    // The remaining fields choose which of the store's two files is replaced and what is put in
    // its place.
    const char* name;
    bool key;  // the key file, else the data file
    enum Kind { LinkOutside, Fifo, Socket, DanglingLink } kind;
};

// A Unix socket bound at the path; the socket itself is closed again, its file stays.
bool makeSocketFile(const fs::path& at) {
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its closing NUL must both fit into sun_path, so a path that exactly fills it is
    // refused. With the 108 bytes of Linux, 107 characters are the most. A long temporary folder
    // therefore fails the socket cases at their ASSERT.
    if (at.string().size() >= sizeof(addr.sun_path)) return false;
    std::strncpy(addr.sun_path, at.c_str(), sizeof(addr.sun_path) - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return false;
    // It is bind that creates the file, and closing the descriptor does not remove it.
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return bound;
}

class StoreStrangeFile : public StoreTest, public ::testing::WithParamInterface<StrangeFileCase> {};

// Replaces one of the two files with something strange, reads, looks at what was kept aside and
// writes again. Each stage also checks that the file outside the folder was not reached through a
// link.
TEST_P(StoreStrangeFile, CountsAsDamagedAndIsNeverFollowedOrWaitedOn) {
    const StrangeFileCase& c = GetParam();
    // A real write first, so that both files exist and only the replaced one is wrong.
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {5}));
    const fs::path target = c.key ? key() : data();
    const fs::path outside = root / "outside.txt";
    // The mode set next, 0644, differs from the 0600 the store gives its own files, so a chmod
    // that followed the link would be seen below.
    writeAll(outside, {'k', 'e', 'e', 'p'});
    ::chmod(outside.c_str(), 0644);
    fs::remove(target);
    if (c.kind == StrangeFileCase::Fifo) {
        ASSERT_EQ(::mkfifo(target.c_str(), 0600), 0);
    } else if (c.kind == StrangeFileCase::Socket) {
        ASSERT_TRUE(makeSocketFile(target)) << target;
    } else {
        fs::create_symlink(c.kind == StrangeFileCase::LinkOutside ? outside : root / "nowhere", target);
    }
    relaunch();

    ::alarm(20);  // a blocking open would hang here; the alarm ends the test program instead
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(quotePath(target)), std::string::npos) << err;
    // The two files are reported in different words, so this also checks that the store blamed the
    // right one.
    EXPECT_TRUE(c.key ? err.find("damaged key") != std::string::npos : err.find("saved data") != std::string::npos) << err;

    // Kept aside as it was; the outside file is untouched.
    const fs::path aside = target.string() + ".damaged-1";
    struct stat st {};
    // lstat looks at the entry itself. With stat, a link to the outside file would look regular
    // and a dangling one would seem to be missing.
    ASSERT_EQ(::lstat(aside.c_str(), &st), 0);
    EXPECT_TRUE(c.kind == StrangeFileCase::Fifo     ? S_ISFIFO(st.st_mode)
                : c.kind == StrangeFileCase::Socket ? S_ISSOCK(st.st_mode)
                                                    : S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(readAll(outside), (Bytes{'k', 'e', 'e', 'p'}));

    // Writing starts afresh with regular files.
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {6}));
    ::alarm(0);
    EXPECT_EQ(EncryptedLocalStore::getItem("a"), (Bytes{6}));
    // Again lstat, so that a link left in place and written through could not pass for a new
    // regular file. The alarm runs until after the write because writing may open the same paths.
    ASSERT_EQ(::lstat(target.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(readAll(outside), (Bytes{'k', 'e', 'e', 'p'}));
}

// Both files get each of the four kinds, since the key and the data could be opened in different
// ways.
INSTANTIATE_TEST_SUITE_P(Kinds, StoreStrangeFile,
    ::testing::Values(StrangeFileCase{"key_links_outside", true, StrangeFileCase::LinkOutside},
                      StrangeFileCase{"key_is_fifo", true, StrangeFileCase::Fifo},
                      StrangeFileCase{"key_dangling_link", true, StrangeFileCase::DanglingLink},
                      StrangeFileCase{"key_is_socket", true, StrangeFileCase::Socket},
                      StrangeFileCase{"data_is_socket", false, StrangeFileCase::Socket},
                      StrangeFileCase{"data_links_outside", false, StrangeFileCase::LinkOutside},
                      StrangeFileCase{"data_is_fifo", false, StrangeFileCase::Fifo},
                      StrangeFileCase{"data_dangling_link", false, StrangeFileCase::DanglingLink}),
    [](const auto& info) { return info.param.name; });

// A key file with a second name elsewhere (a hard link): narrowing its mode would change the
// other file too. It counts as damaged; its mode and the other name's contents stay.
TEST_F(StoreTest, AHardLinkedKeyIsDamagedAndItsModeIsLeftAlone) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {5}));
    const Bytes keyBytes = readAll(key());
    const fs::path outside = root / "shared.key";
    // A loose mode invites the tightening seen in LooseKeyPermissionsAreTightenedOnUse. Both names
    // share one file and one mode, so tightening either would show on the outside name.
    ASSERT_EQ(::chmod(key().c_str(), 0644), 0);
    ASSERT_EQ(::link(key().c_str(), outside.c_str()), 0);
    relaunch();

    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(quotePath(key())), std::string::npos) << err;
    EXPECT_NE(err.find("hard link"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 2) << err;  // the data sealed with it, then the key

    struct stat st {};
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(readAll(outside), keyBytes);
    // The key's bytes were good; it is set aside for its second name alone.
    EXPECT_EQ(readAll(dir / "progress.key.damaged-1"), keyBytes);
    EXPECT_TRUE(fs::exists(dir / "progress.dat.damaged-1"));

    // A fresh key of its own, readable by the owner only; the linked file is not it.
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {6}));
    EXPECT_EQ(EncryptedLocalStore::getItem("a"), (Bytes{6}));
    ASSERT_EQ(::stat(key().c_str(), &st), 0);
    // One link shows that the key in use is a new file and not the shared one under its old name.
    // The checks of the outside file are repeated because making the new key must not alter it
    // either.
    EXPECT_EQ(st.st_nlink, 1u);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(outside.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(readAll(outside), keyBytes);
}

// Paths in the store's messages are quoted: a newline in the folder's name stays inside one line.
TEST_F(StoreTest, PathsInMessagesAreQuoted) {
    const fs::path odd = root / "saved\ndata";
    EncryptedLocalStore::setDirectory(odd);
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {1}));
    // One byte is too little for a sealed file, which brings out the message that must quote the
    // path.
    writeAll(odd / "progress.dat", {'x'});
    EncryptedLocalStore::setDirectory(odd);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // The whole output is compared. The folder's newline may appear only in its quoted form, and
    // the copy is given by file name alone, so the one real newline is the last character.
    EXPECT_EQ(err, "brackwen: " + quotePath(odd / "progress.dat") +
                       ": saved data could not be read (not a saved-data file); kept as \"progress.dat.damaged-1\", "
                       "starting empty\n");
}

TEST_F(StoreTest, UnreadableDataIsLeftAloneAndWritesAreRefused) {
    ASSERT_TRUE(EncryptedLocalStore::setItem("a", {1}));
    fs::remove(data());
    // Unlike damaged contents, a failed read says nothing about the data, so the store must not
    // move it aside. The folder inside makes the directory non-empty, so a simple remove or rename
    // over it could not succeed unnoticed.
    fs::create_directories(data() / "inside");  // reading it fails with EISDIR
    relaunch();
    ::testing::internal::CaptureStderr();
    // The write comes first on purpose: it would have to keep the other entries, which it cannot
    // read, so it is refused instead of starting with an empty file.
    EXPECT_FALSE(EncryptedLocalStore::setItem("a", {2}));
    EXPECT_FALSE(EncryptedLocalStore::getItem("a").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(quotePath(data())), std::string::npos) << err;
    EXPECT_TRUE(fs::is_directory(data() / "inside"));
}

TEST(StoreDirectory, DefaultFollowsXdgDataHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    // Copies, because the pointers from getenv may no longer be good once setenv has changed the
    // variables.
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";

    ::setenv("XDG_DATA_HOME", "/x/data", 1);
    // An absolute XDG_DATA_HOME is used with the game's folder added. The relative one set next is
    // passed over, and the home folder decides.
    EXPECT_EQ(EncryptedLocalStore::defaultDirectory(), fs::path("/x/data/brackwen"));
    ::setenv("XDG_DATA_HOME", "relative/ignored", 1);
    ::setenv("HOME", "/home/rider", 1);
    EXPECT_EQ(EncryptedLocalStore::defaultDirectory(), fs::path("/home/rider/.local/share/brackwen"));
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(EncryptedLocalStore::defaultDirectory(), fs::path("/home/rider/.local/share/brackwen"));

    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    // HOME was set by this test, so it must be removed if it was absent before. XDG_DATA_HOME
    // needs no such branch, as it is already unset at this point.
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1); else ::unsetenv("HOME");
}

TEST(StoreDirectory, HomeComesFromThePasswordDatabaseWhenTheEnvironmentHasNone) {
    using plat::store_detail::defaultDirectoryFrom;
    // The function takes its three sources as arguments, so the order of choice can be tested
    // without touching the environment: the first variable if absolute, then home, then the
    // password database. The "" rows show that an empty value counts as none.
    const struct {
        const char *xdg, *home;
        std::optional<std::string> passwordHome;
        fs::path want;
    } cases[] = {
        {"/x/data", nullptr, std::nullopt, "/x/data/brackwen"},
        {"/x/data", "/home/rider", "/home/pw", "/x/data/brackwen"},
        {nullptr, "/home/rider", "/home/pw", "/home/rider/.local/share/brackwen"},
        {nullptr, nullptr, "/home/pw", "/home/pw/.local/share/brackwen"},
        {"", "", "/home/pw", "/home/pw/.local/share/brackwen"},
        {"relative", nullptr, "/home/pw", "/home/pw/.local/share/brackwen"},
        // No home at all: no place, never the working directory.
        {nullptr, nullptr, std::nullopt, ""},
        {nullptr, nullptr, "", ""},
    };
    for (const auto& c : cases) {
        // The null pointers are replaced here because a std::string must not be built from one.
        SCOPED_TRACE(std::string(c.xdg ? c.xdg : "(unset)") + " " + (c.home ? c.home : "(unset)"));
        EXPECT_EQ(defaultDirectoryFrom(c.xdg, c.home, c.passwordHome), c.want);
    }

    // With both variables unset, the real lookup names this user's home from the database.
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    const char* oldHome = std::getenv("HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "", savedHome = oldHome ? oldHome : "";
    ::unsetenv("XDG_DATA_HOME");
    ::unsetenv("HOME");
    // The result is stored and the environment restored before the comparison. Since both
    // variables are unset at this point, only those that existed need setting again.
    const fs::path got = EncryptedLocalStore::defaultDirectory();
    if (oldXdg) ::setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    const struct passwd* pw = ::getpwuid(::getuid());
    // The user may have no entry, or one without a home folder. The lookup then has no source
    // left, and the empty path is the right answer.
    if (pw && pw->pw_dir && *pw->pw_dir)
        EXPECT_EQ(got, fs::path(pw->pw_dir) / ".local/share/brackwen");
    else
        EXPECT_EQ(got, fs::path());
}

TEST_F(StoreTest, WithoutAPlaceNothingIsSavedAndItIsSaidOnce) {
    const fs::path cwd = fs::current_path();
    fs::create_directories(root / "cwd");
    // An empty working directory of the test's own: a store that took the empty path as relative
    // would leave its files here, where the last check finds them.
    fs::current_path(root / "cwd");
    EncryptedLocalStore::setDirectory({});
    ::testing::internal::CaptureStderr();
    // A read, a write and another read, so that the single line counted below covers both kinds of
    // call. The reads give nothing and the write reports failure; none of them throws.
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    EXPECT_FALSE(EncryptedLocalStore::setItems({{"currentLevel", {0, 0, 0, 2}}, {"selectableLevel", {0, 0, 0, 2}}}));
    EXPECT_FALSE(EncryptedLocalStore::getItem("currentLevel").has_value());
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Put back before the checks and before TearDown, which removes the folder the process would
    // otherwise still be in.
    fs::current_path(cwd);
    EXPECT_NE(err.find("progress will not be saved"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_TRUE(fs::is_empty(root / "cwd"));
}

TEST_F(StoreTest, SetDirectoryIsWhatDirectoryReports) {
    EXPECT_EQ(EncryptedLocalStore::directory(), dir);
}

}  // namespace
