#include "Streams.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

std::int64_t TStream::Size()
{
    const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* Buffer, std::size_t Count)
{
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(String(Messages::SReadError));
}

void TStream::WriteBuffer(const void* Buffer, std::size_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(String(Messages::SWriteError));
}

TMemoryStream::TMemoryStream(std::span<const std::uint8_t> Bytes)
    : FBytes(Bytes.begin(), Bytes.end())
{
}

TMemoryStream::TMemoryStream(std::vector<std::uint8_t>&& Bytes) noexcept : FBytes(std::move(Bytes))
{
}

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count)
{
    const std::size_t available = FPosition < FBytes.size() ? FBytes.size() - FPosition : 0;
    const std::size_t moved = std::min(Count, available);
    if (moved != 0)
        std::memcpy(Buffer, FBytes.data() + FPosition, moved);
    FPosition += moved;
    return moved;
}

std::size_t TMemoryStream::Write(const void* Buffer, std::size_t Count)
{
    if (Count == 0)
        return 0;
    if (FPosition + Count > FBytes.size())
        FBytes.resize(FPosition + Count);
    std::memcpy(FBytes.data() + FPosition, Buffer, Count);
    FPosition += Count;
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (Origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FBytes.size());
    FPosition = static_cast<std::size_t>(std::max<std::int64_t>(0, base + Offset));
    return static_cast<std::int64_t>(FPosition);
}

TFileStream::TFileStream(const String& FileName, WORD Mode)
{
    const auto fail = [&] { throw EFCreateError(Format(Messages::SFCreateError, {FileName})); };
    if (Mode != fmCreate)
        fail();
    // Truncation waits until the file is ours alone, so that a file we may not take (held by
    // another writer, or not writable) keeps its content.
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (FHandle < 0)
        fail();
    // Only a regular file has a length to cut: a device such as a full disk stand-in refuses
    // ftruncate, and its failure belongs to the writes that follow.
    struct stat info = {};
    if (::flock(FHandle, LOCK_EX | LOCK_NB) != 0 || ::fstat(FHandle, &info) != 0 ||
        (S_ISREG(info.st_mode) && ::ftruncate(FHandle, 0) != 0)) {
        ::close(FHandle);
        fail();
    }
}

TFileStream::~TFileStream()
{
    ::close(FHandle);
}

std::size_t TFileStream::Read(void* Buffer, std::size_t Count)
{
    std::size_t moved = 0;
    while (moved < Count) {
        const ssize_t n = ::read(FHandle, static_cast<char*>(Buffer) + moved, Count - moved);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        moved += static_cast<std::size_t>(n);
    }
    return moved;
}

std::size_t TFileStream::Write(const void* Buffer, std::size_t Count)
{
    std::size_t moved = 0;
    while (moved < Count) {
        const ssize_t n = ::write(FHandle, static_cast<const char*>(Buffer) + moved, Count - moved);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        moved += static_cast<std::size_t>(n);
    }
    return moved;
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    const int whence = Origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : Origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    return ::lseek(FHandle, static_cast<off_t>(Offset), whence);
}
