/*
 * Opens a path and checks the resulting descriptor rather than the name, so the file that passes
 * is the one read even if the path is replaced meanwhile. Reading a whole file starts with that
 * same opening step, then applies the limit again to the bytes received. Success leaves problem
 * untouched.
 */
#include "platform/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace plat {

namespace {

const char* kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
    if (S_ISSOCK(mode)) return "a socket, not a regular file";
    return "not a regular file";
}

std::string tooLarge(std::uint64_t size, std::uint64_t maxBytes) {
    return std::to_string(size) + " bytes, more than the " + std::to_string(maxBytes) + " it may have";
}

}  // namespace

int openRegularFile(const std::filesystem::path& file, std::string& problem, std::uint64_t maxBytes) {
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; O_NOCTTY: a terminal in
    // the file's place does not become ours.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        problem = errno == ENOENT ? "no such file" : std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Taken before close, which may overwrite errno.
        problem = std::strerror(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(st.st_mode)) {
        problem = kindOf(st.st_mode);
        ::close(fd);
        return -1;
    }
    // A file of exactly maxBytes passes.
    if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        problem = tooLarge(static_cast<std::uint64_t>(st.st_size), maxBytes);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The descriptor now blocks normally and belongs to the caller, who must close it.
    return fd;
}

bool readRegularFile(const std::filesystem::path& file, std::string& out, std::string& problem,
                     std::uint64_t maxBytes) {
    // Cleared first, so a failed open leaves no earlier contents behind.
    out.clear();
    const int fd = openRegularFile(file, problem, maxBytes);
    if (fd < 0) return false;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = std::strerror(errno);
            ::close(fd);
            return false;
        }
        // Tested before appending, so out never exceeds the limit: with maxBytes 100000, reads of
        // 65536 and then 40000 stop here and report 105536, the bytes seen so far.
        if (out.size() + static_cast<size_t>(n) > maxBytes) {  // it grew since it was opened
            problem = tooLarge(out.size() + static_cast<size_t>(n), maxBytes);
            out.clear();
            ::close(fd);
            return false;
        }
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

}  // namespace plat
