// Win32 file operations. Names are single-byte strings in the ANSI code
// page, as the command line delivers them.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <io.h>

#include "platform/platform.h"

namespace {

// The system's reason in errno's terms, as the POSIX side leaves it, for
// the error's detail line (strerror).
void note_reason(DWORD reason)
{
    switch (reason) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND: errno = ENOENT; break;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION: errno = EACCES; break;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: errno = EEXIST; break;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: errno = ENOSPC; break;
    case ERROR_DIRECTORY: errno = ENOTDIR; break;
    default: errno = EIO; break;
    }
}

}  // namespace

bool platform_file_copy(const char* from, const char* to)
{
    // FALSE for bFailIfExists: an older copy is overwritten.
    return CopyFileA(from, to, FALSE) != 0;
}

bool platform_file_delete(const char* path)
{
    if (DeleteFileA(path) != 0) {
        return true;
    }
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool platform_file_replace(const char* from, const char* to)
{
    // Within one volume MoveFileExA with MOVEFILE_REPLACE_EXISTING is a
    // rename of the directory entry, so `to` is at every moment either the
    // old or the new file. MOVEFILE_COPY_ALLOWED is left out on purpose: a
    // copy across volumes would not be atomic.
    if (MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0) {
        return true;
    }
    note_reason(GetLastError());
    return false;
}

bool platform_file_exists(const char* path)
{
    const HANDLE probe = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        // The reason in errno's terms, as the POSIX side leaves it, for the
        // error's detail line.
        const DWORD reason = GetLastError();
        if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
            errno = ENOENT;
        } else if (reason == ERROR_ACCESS_DENIED || reason == ERROR_SHARING_VIOLATION) {
            errno = EACCES;
        }
        return false;
    }
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    return type == FILE_TYPE_DISK;
}

bool platform_directory_exists(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

namespace {

bool file_identity(const char* path, BY_HANDLE_FILE_INFORMATION* info)
{
    const HANDLE file = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    const BOOL ok = GetFileInformationByHandle(file, info);
    CloseHandle(file);
    return ok != 0;
}

}  // namespace

bool platform_same_file(const char* first, const char* second)
{
    // The volume and the file's index on it name one file, whatever path,
    // short name or hard link reaches it.
    BY_HANDLE_FILE_INFORMATION a;
    BY_HANDLE_FILE_INFORMATION b;
    return file_identity(first, &a) && file_identity(second, &b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber && a.nFileIndexHigh == b.nFileIndexHigh &&
           a.nFileIndexLow == b.nFileIndexLow;
}


PlatformFileKind platform_file_kind(const char* path)
{
    const DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD reason = GetLastError();
        if (reason == ERROR_FILE_NOT_FOUND || reason == ERROR_PATH_NOT_FOUND) {
            // A reserved device name (CON, NUL, COM1) has no attributes in
            // some versions, yet opens as the device.
            const HANDLE probe = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe == INVALID_HANDLE_VALUE) {
                return PlatformFileKind::missing;
            }
            const DWORD type = GetFileType(probe);
            CloseHandle(probe);
            return type == FILE_TYPE_PIPE ? PlatformFileKind::fifo : PlatformFileKind::device;
        }
        return PlatformFileKind::other;
    }
    // A symbolic link or a junction is a reparse point, whatever it leads to.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return PlatformFileKind::symbolic_link;
    }
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        return PlatformFileKind::directory;
    }
    const HANDLE probe = CreateFileA(path, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (probe == INVALID_HANDLE_VALUE) {
        return PlatformFileKind::regular;
    }
    const DWORD type = GetFileType(probe);
    CloseHandle(probe);
    return type == FILE_TYPE_DISK ? PlatformFileKind::regular
           : type == FILE_TYPE_PIPE ? PlatformFileKind::fifo
                                    : PlatformFileKind::device;
}

std::FILE* platform_file_create_new(const char* path)
{
    // CREATE_NEW fails on any file at the name, so the file is always a new
    // one of ours.
    const HANDLE handle = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        note_reason(GetLastError());
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        DeleteFileA(path);
        errno = EMFILE;
        return nullptr;
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
        DeleteFileA(path);
        errno = EMFILE;
    }
    return file;
}

bool platform_file_commit(std::FILE* file)
{
    // As fsync on POSIX: the bytes on the disk before the rename names them.
    bool ok = std::fflush(file) == 0;
    int reason = ok ? 0 : errno;
    if (ok) {
        const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(file)));
        if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
            note_reason(GetLastError());
            ok = false;
            reason = errno;
        }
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
    // _ftelli64 and _fseeki64, not ftell and fseek: long is 32 bits here,
    // and a recording past 2 GB would be measured wrong.
    const __int64 here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) {
        return false;
    }
    const __int64 end = _ftelli64(file);
    if (end < 0 || _fseeki64(file, here, SEEK_SET) != 0) {
        return false;
    }
    *size = static_cast<std::uint64_t>(end);
    return true;
}

bool platform_file_seek(std::FILE* file, std::uint64_t offset)
{
    return _fseeki64(file, static_cast<__int64>(offset), SEEK_SET) == 0;
}

void platform_hold_interruptions(bool)
{
}
