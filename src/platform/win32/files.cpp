// Win32 file operations. Names are single-byte strings in the ANSI code
// page, as the command line delivers them.
#include <windows.h>

#include <cerrno>

#include "platform/platform.h"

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
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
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
