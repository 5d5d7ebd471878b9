/*
 * Implements byte streams over memory and over the system's files. TStream builds Size and the
 * all-or-nothing ReadBuffer and WriteBuffer on the virtual Read, Write and Seek, which may move
 * fewer bytes than asked. TMemoryStream keeps its own buffer and position, while TFileStream
 * forwards to NativeFile and leaves the position to the system. Its constructor and destructor
 * also keep the count of open files.
 */
#include "Streams.hpp"

#include "NativeFile.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

std::int64_t TStream::Size()
{
    // The size is found by seeking to the end, so the old position must be put back; nothing else
    // may use the stream in between.
    const std::int64_t here = Seek(0, TSeekOrigin::soCurrent);
    const std::int64_t end = Seek(0, TSeekOrigin::soEnd);
    Seek(here, TSeekOrigin::soBeginning);
    return end;
}

void TStream::ReadBuffer(void* Buffer, std::size_t Count)
{
    // A count of zero never reaches Read, so an empty buffer's null pointer is harmless here.
    if (Count != 0 && Read(Buffer, Count) != Count)
        throw EReadError(String(Messages::SReadError));
}

void TStream::WriteBuffer(const void* Buffer, std::size_t Count)
{
    if (Count != 0 && Write(Buffer, Count) != Count)
        throw EWriteError(String(Messages::SWriteError));
}

TMemoryStream::TMemoryStream(std::span<const std::uint8_t> Bytes)
    : FBytes(
          LayerRequest([Bytes] { return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()); }))
{
}

TMemoryStream::TMemoryStream(std::vector<std::uint8_t>&& Bytes) noexcept : FBytes(std::move(Bytes))
{
}

std::size_t TMemoryStream::Read(void* Buffer, std::size_t Count)
{
    // A position at or past the end leaves nothing to read; without the comparison the subtraction
    // would wrap round to a huge count.
    const std::size_t available = static_cast<std::uint64_t>(FPosition) < FBytes.size()
                                      ? FBytes.size() - static_cast<std::size_t>(FPosition)
                                      : 0;
    const std::size_t moved = std::min(Count, available);
    if (moved != 0)
        std::memcpy(Buffer, FBytes.data() + FPosition, moved);
    FPosition += static_cast<std::int64_t>(moved);
    return moved;
}

std::size_t TMemoryStream::Write(const void* Buffer, std::size_t Count)
{
    if (Count == 0)
        return 0;
    // A position may lie beyond what memory can hold (at 32 bits, anything past 2 GiB): such a
    // write moves nothing, where the end it would reach could otherwise wrap round and the bytes
    // land outside the buffer.
    const std::uint64_t limit = FBytes.max_size();
    const auto position = static_cast<std::uint64_t>(FPosition);
    if (position > limit || Count > limit - position)
        return 0;
    const auto end = static_cast<std::size_t>(position + Count);
    // Growing fills any gap with zeros: with 4 bytes held and the position at 6, writing 2 makes
    // the size 8 and bytes 4 and 5 zero.
    if (end > FBytes.size())
        LayerRequest([&] { FBytes.resize(end); });
    std::memcpy(FBytes.data() + position, Buffer, Count);
    FPosition += static_cast<std::int64_t>(Count);
    return Count;
}

std::int64_t TMemoryStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = FPosition;
    else if (Origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FBytes.size());
    // Seeking before the start stops at 0, so from position 3 an offset of -5 gives 0. Going past
    // the end is allowed and changes no size until a write.
    FPosition = std::max<std::int64_t>(0, base + Offset);
    return FPosition;
}

namespace {

std::atomic<std::size_t> openFiles{0};

} // namespace

std::size_t NativeFile::OpenCount() noexcept
{
    return openFiles;
}

TFileStream::TFileStream(const String& FileName, WORD Mode)
{
    const auto fail = [&] { throw EFCreateError(Format(Messages::SFCreateError, {FileName})); };
    if (Mode != fmCreate)
        fail();
    const std::optional<NativeFile::THandle> handle = NativeFile::CreateExclusive(FileName);
    if (!handle)
        fail();
    FHandle = *handle;
    // Counted only once the handle is held: a constructor that throws runs no destructor, so the
    // decrement there always has its match.
    ++openFiles;
}

TFileStream::~TFileStream()
{
    NativeFile::Close(FHandle);
    --openFiles;
}

std::size_t TFileStream::Read(void* Buffer, std::size_t Count)
{
    return NativeFile::Read(FHandle, Buffer, Count);
}

std::size_t TFileStream::Write(const void* Buffer, std::size_t Count)
{
    return NativeFile::Write(FHandle, Buffer, Count);
}

std::int64_t TFileStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    const NativeFile::TOrigin origin =
        Origin == TSeekOrigin::soBeginning ? NativeFile::TOrigin::Beginning
        : Origin == TSeekOrigin::soCurrent ? NativeFile::TOrigin::Current
                                           : NativeFile::TOrigin::End;
    return NativeFile::Seek(FHandle, Offset, origin);
}
