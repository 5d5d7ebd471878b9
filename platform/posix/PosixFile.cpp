// Files past 2 GiB at every width: a 32-bit build's off_t is 64 bits wide only with this, set
// before any system header.
#define _FILE_OFFSET_BITS 64

#include "NativeFile.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace NativeFile {

std::optional<THandle> CreateExclusive(const std::string& FileName)
{
    // Truncation waits until the file is ours alone, so that a file we may not take (held by
    // another writer, or not writable) keeps its content.
    const int descriptor = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return std::nullopt;
    // Only a regular file has a length to cut: a device such as a full disk stand-in refuses
    // ftruncate, and its failure belongs to the writes that follow.
    struct stat info = {};
    if (::flock(descriptor, LOCK_EX | LOCK_NB) != 0 || ::fstat(descriptor, &info) != 0 ||
        (S_ISREG(info.st_mode) && ::ftruncate(descriptor, 0) != 0)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return descriptor;
}

void Close(THandle Handle) noexcept
{
    ::close(static_cast<int>(Handle));
}

namespace {

// Repeats a partial read or write until Count bytes have moved, the call fails or (for a read)
// the file ends; an interrupted call is retried.
template <typename TCall> std::size_t MoveAll(std::size_t Count, TCall Call)
{
    std::size_t moved = 0;
    while (moved < Count) {
        const ssize_t n = Call(moved);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        moved += static_cast<std::size_t>(n);
    }
    return moved;
}

} // namespace

std::size_t Read(THandle Handle, void* Buffer, std::size_t Count)
{
    return MoveAll(Count, [&](std::size_t Moved) {
        return ::read(static_cast<int>(Handle), static_cast<char*>(Buffer) + Moved, Count - Moved);
    });
}

std::size_t Write(THandle Handle, const void* Buffer, std::size_t Count)
{
    return MoveAll(Count, [&](std::size_t Moved) {
        return ::write(static_cast<int>(Handle), static_cast<const char*>(Buffer) + Moved,
                       Count - Moved);
    });
}

std::int64_t Seek(THandle Handle, std::int64_t Offset, TOrigin Origin)
{
    const int whence = Origin == TOrigin::Beginning ? SEEK_SET
                       : Origin == TOrigin::Current ? SEEK_CUR
                                                    : SEEK_END;
    return ::lseek(static_cast<int>(Handle), static_cast<off_t>(Offset), whence);
}

} // namespace NativeFile
