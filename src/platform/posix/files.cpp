// POSIX file operations.
#include <cerrno>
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
