#include "Streams.hpp"

#include "NativeFile.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>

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
    : FBytes(
          LayerRequest([Bytes] { return std::vector<std::uint8_t>(Bytes.begin(), Bytes.end()); }))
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
        LayerRequest([&] { FBytes.resize(FPosition + Count); });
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
