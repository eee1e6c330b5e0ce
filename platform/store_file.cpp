// The store's file operations: whole-file reads, atomic replacement, exclusive creation of the
// key file, and moving damaged files aside. The store's own files are never reached through a
// symbolic link, and modes are set on open files, so nothing outside the folder is touched.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "platform/store_detail.h"

namespace fs = std::filesystem;

namespace plat::store_detail {

namespace {

std::string lastError() { return std::strerror(errno); }

const char* kindOf(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO stands in its place";
    if (S_ISSOCK(mode)) return "a socket stands in its place";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device stands in its place";
    return "not a regular file";
}

// Kept inside a function so that the hook is constructed on first use. The reference lets
// setWriteStepHook replace what step calls.
std::function<void(WriteStep)>& stepHook() {
    static std::function<void(WriteStep)> hook;
    return hook;
}

void step(WriteStep s) {
    if (stepHook()) stepHook()(s);
}

// write may take fewer bytes than asked, so the loop goes on from done until all are taken. On
// false, errno still holds the cause for lastError; a size of 0 succeeds without a call.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// Makes a rename or creation in dir durable.
void syncDirectory(const fs::path& dir) {
    // A failure here is not reported, since the rename or creation before it has already taken
    // effect.
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// A bare file name has an empty parent path, which could not be opened as a directory, so "."
// stands for it.
fs::path directoryOf(const fs::path& file) {
    return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

}  // namespace

ReadStatus readFile(const fs::path& file, Bytes& out, std::string& error, bool ownerOnly) {
    out.clear();
    // O_NONBLOCK: a FIFO in the file's place opens at once instead of waiting for a writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return ReadStatus::Missing;
        if (errno == ELOOP) {
            error = "a symbolic link stands in its place";
            return ReadStatus::Damaged;
        }
        error = lastError();
        // A socket (and a device without a driver) cannot be opened at all: ENXIO, say.
        struct stat st {};
        if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            error = kindOf(st.st_mode);
            return ReadStatus::Damaged;
        }
        return ReadStatus::Error;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = lastError();
        ::close(fd);
        return ReadStatus::Error;
    }
    if (S_ISDIR(st.st_mode)) {
        error = std::strerror(EISDIR);
        ::close(fd);
        return ReadStatus::Error;
    }
    if (!S_ISREG(st.st_mode)) {
        error = kindOf(st.st_mode);
        ::close(fd);
        return ReadStatus::Damaged;
    }
    if (ownerOnly && st.st_nlink > 1) {
        // Another name of this file lies elsewhere: it is not ours to narrow, nor a secret.
        error = "it is a hard link, with " + std::to_string(st.st_nlink) + " names";
        ::close(fd);
        return ReadStatus::Damaged;
    }
    if (ownerOnly && (st.st_mode & 07777) != 0600) ::fchmod(fd, 0600);
    uint8_t buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            error = lastError();
            ::close(fd);
            return ReadStatus::Error;
        }
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return ReadStatus::Ok;
}

bool writeFileAtomically(const fs::path& file, const Bytes& data, std::string& error) {
    const fs::path dir = directoryOf(file);
    // The temp file must share the directory because rename cannot cross file systems. mkstemp
    // overwrites the six X's in place, so tmpl afterwards holds the real name for rename and
    // unlink.
    std::string tmpl = (dir / (std::string(TEMP_PREFIX) + "XXXXXX")).string();
    const int fd = ::mkstemp(tmpl.data());  // mode 0600
    if (fd < 0) {
        error = lastError();
        return false;
    }
    step(WriteStep::TempCreated);
    // Writing in two parts gives the hook a moment when the temp file is incomplete: 5 bytes go
    // out as 2 and then 3.
    const size_t half = data.size() / 2;
    bool written = writeAll(fd, data.data(), half);
    if (written) {
        step(WriteStep::HalfWritten);
        written = writeAll(fd, data.data() + half, data.size() - half);
    }
    if (written) step(WriteStep::Written);
    // The data must reach the disk before the rename; otherwise a crash could leave the final name
    // on incomplete contents.
    written = written && ::fsync(fd) == 0;
    if (written) step(WriteStep::Synced);
    // Taken before close, which may change errno.
    if (!written) error = lastError();
    // close can report a late write error. It counts only when everything before it succeeded, so
    // the first error is the one kept.
    if (::close(fd) != 0 && written) {
        error = lastError();
        ::unlink(tmpl.c_str());
        return false;
    }
    if (!written) {
        ::unlink(tmpl.c_str());
        return false;
    }
    step(WriteStep::Closed);
    // The switch from old to new contents happens here. Up to this point a failure removes only
    // the temp file; after it the function returns true.
    if (::rename(tmpl.c_str(), file.c_str()) != 0) {
        error = lastError();
        ::unlink(tmpl.c_str());
        return false;
    }
    step(WriteStep::Renamed);
    syncDirectory(dir);
    step(WriteStep::DirectorySynced);
    return true;
}

// O_EXCL makes the existence check and the creation one step, so of two processes racing to create
// the file only one succeeds.
bool createExclusive(const fs::path& file, const Bytes& data, std::string& error) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        error = lastError();
        return false;
    }
    ::fchmod(fd, 0600);  // whatever the umask left
    const bool ok = writeAll(fd, data.data(), data.size()) && ::fsync(fd) == 0;
    if (!ok) error = lastError();
    ::close(fd);
    // A partly written file must go, or its presence would make every later exclusive creation
    // fail.
    if (!ok) {
        ::unlink(file.c_str());
        return false;
    }
    syncDirectory(directoryOf(file));
    return true;
}

// Tries the numbers 1 to 9999 in turn: with ".damaged-1" taken, the file goes to ".damaged-2".
fs::path moveAside(const fs::path& file, std::string& error) {
    for (int n = 1; n < 10000; ++n) {
        fs::path aside = file;
        aside += ".damaged-" + std::to_string(n);
        if (present(aside)) continue;
        // link + unlink never replaces an existing file, unlike rename; a symbolic link is
        // linked itself, not what it points at.
        if (::linkat(AT_FDCWD, file.c_str(), AT_FDCWD, aside.c_str(), 0) == 0) {
            ::unlink(file.c_str());
            syncDirectory(directoryOf(file));
            return aside;
        }
        // The name was taken between the check above and the link, so the next number is tried.
        if (errno == EEXIST) continue;
        if (errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV) {
            // A file system without hard links: a plain rename to the free name.
            if (::rename(file.c_str(), aside.c_str()) == 0) {
                syncDirectory(directoryOf(file));
                return aside;
            }
        }
        error = lastError();
        return {};
    }
    error = "no free name to keep it aside";
    return {};
}

// The prefix is longer than the data file's own name, so that file never matches. A directory that
// cannot be opened sets ec, and the loop does not start.
void removeStaleTemps(const fs::path& dir) {
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(TEMP_PREFIX, 0) == 0) fs::remove(it->path(), ec);
    }
}

// An error other than ENOENT counts as present, so moveAside passes over a name it could not
// examine.
bool present(const fs::path& file) {
    struct stat st {};
    return ::lstat(file.c_str(), &st) == 0 || errno != ENOENT;
}

void setWriteStepHook(std::function<void(WriteStep)> hook) { stepHook() = std::move(hook); }

}  // namespace plat::store_detail
