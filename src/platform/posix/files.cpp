// POSIX file operations.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

bool platform_file_copy(const char* from, const char* to)
{
    const int source = ::open(from, O_RDONLY | O_CLOEXEC);
    if (source < 0) {
        return false;
    }
    const int target = ::open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (target < 0) {
        ::close(source);
        return false;
    }
    static char block[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(source, block, sizeof block);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            ok = false;
            break;
        }
        ssize_t done = 0;
        while (done < got) {
            const ssize_t put = ::write(target, block + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR) {
                    continue;
                }
                ok = false;
                break;
            }
            done += put;
        }
        if (!ok) {
            break;
        }
    }
    ::close(source);
    if (::close(target) != 0) {
        ok = false;
    }
    return ok;
}

bool platform_file_delete(const char* path)
{
    return ::unlink(path) == 0 || errno == ENOENT;
}

bool platform_file_replace(const char* from, const char* to)
{
    // rename(2) over an existing file is atomic: whoever looks finds the
    // old file or the new one, never neither.
    return std::rename(from, to) == 0;
}

bool platform_file_exists(const char* path)
{
    // fopen opens a directory for reading too; a directory is no file to
    // overwrite (and on Windows no file that opens).
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    std::FILE* probe = std::fopen(path, "rb");
    if (probe == nullptr) {
        return false;
    }
    std::fclose(probe);
    return true;
}

bool platform_directory_exists(const char* path)
{
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

bool platform_same_file(const char* first, const char* second)
{
    // stat follows symbolic links: a link named as the output reaches the
    // file it points at, which opening the output for writing would empty.
    struct stat a;
    struct stat b;
    return ::stat(first, &a) == 0 && ::stat(second, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

PlatformFileKind platform_file_kind(const char* path)
{
    struct stat info;
    if (::lstat(path, &info) != 0) {
        return errno == ENOENT || errno == ENOTDIR ? PlatformFileKind::missing : PlatformFileKind::other;
    }
    if (S_ISREG(info.st_mode)) {
        return PlatformFileKind::regular;
    }
    if (S_ISDIR(info.st_mode)) {
        return PlatformFileKind::directory;
    }
    if (S_ISLNK(info.st_mode)) {
        return PlatformFileKind::symbolic_link;
    }
    if (S_ISFIFO(info.st_mode)) {
        return PlatformFileKind::fifo;
    }
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode)) {
        return PlatformFileKind::device;
    }
    return PlatformFileKind::other;
}

std::FILE* platform_file_create_new(const char* path)
{
    // O_EXCL with O_CREAT fails on any entry at the name, a symbolic link
    // included (even a dangling one), so the file is always a new one of
    // ours; O_NOFOLLOW says the same for systems that would doubt it.
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        return nullptr;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        const int reason = errno;
        ::close(fd);
        ::unlink(path);
        errno = reason;
    }
    return file;
}

bool platform_file_commit(std::FILE* file)
{
    // The rename that follows is only worth its atomicity when the new
    // file's bytes reach the disk before the new name does: without fsync a
    // crash may leave the name on an empty file.
    bool ok = std::fflush(file) == 0;
    int reason = ok ? 0 : errno;
    if (ok && ::fsync(::fileno(file)) != 0 && errno != EINVAL) {
        ok = false;
        reason = errno;
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        reason = errno;
    }
    errno = reason;
    return ok;
}

bool platform_file_size(std::FILE* file, std::uint64_t* size)
{
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0) {
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        errno = ESPIPE;
        return false;
    }
    *size = static_cast<std::uint64_t>(info.st_size);
    return true;
}

bool platform_file_seek(std::FILE* file, std::uint64_t offset)
{
    return ::fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
}

void platform_hold_interruptions(bool hold)
{
    sigset_t ending;
    sigemptyset(&ending);
    sigaddset(&ending, SIGINT);
    sigaddset(&ending, SIGTERM);
    sigaddset(&ending, SIGHUP);
    sigprocmask(hold ? SIG_BLOCK : SIG_UNBLOCK, &ending, nullptr);
}
