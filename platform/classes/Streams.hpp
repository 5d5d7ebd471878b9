#pragma once

#include "Classes.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

enum class TSeekOrigin
{
    soBeginning,
    soCurrent,
    soEnd
};

class TStream : public TObject
{
public:
    // Return the number of bytes actually moved; fewer than asked at the end or on failure.
    virtual std::size_t Read(void* Buffer, std::size_t Count) = 0;
    virtual std::size_t Write(const void* Buffer, std::size_t Count) = 0;
    virtual std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) = 0;

    std::int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    std::int64_t Size();
    // Bytes between the position and the end: what a length read from the stream may claim.
    std::int64_t Remaining()
    {
        const std::int64_t remaining = Size() - Position();
        return remaining > 0 ? remaining : 0; // a stream may be positioned past its end
    }

    // All or nothing: "Stream read error" / "Stream write error" when fewer bytes move.
    void ReadBuffer(void* Buffer, std::size_t Count);
    void WriteBuffer(const void* Buffer, std::size_t Count);
};

class TMemoryStream : public TStream
{
public:
    TMemoryStream() = default;
    explicit TMemoryStream(std::span<const std::uint8_t> Bytes);
    // Takes the bytes over without copying them.
    explicit TMemoryStream(std::vector<std::uint8_t>&& Bytes) noexcept;

    std::size_t Read(void* Buffer, std::size_t Count) override;
    std::size_t Write(const void* Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

private:
    std::vector<std::uint8_t> FBytes;
    // As wide as a file's position at every width, so that a seek is never cut to 32 bits.
    std::int64_t FPosition = 0;
};

inline constexpr WORD fmCreate = 0xFF00;

// Create mode only: read and write access, always created, an existing file truncated, the
// name used unchanged. The file is closed when the stream is destroyed.
class TFileStream : public TStream
{
public:
    TFileStream(const String& FileName, WORD Mode);
    ~TFileStream() override;

    std::size_t Read(void* Buffer, std::size_t Count) override;
    std::size_t Write(const void* Buffer, std::size_t Count) override;
    std::int64_t Seek(std::int64_t Offset, TSeekOrigin Origin) override;

private:
    std::intptr_t FHandle = -1; // the system's handle, see NativeFile.hpp
};
