/*
 * Exercises the memory and file streams through the same calls (seek, read, write) and then
 * Format, which builds the error messages. The stream tests follow one pattern: move the position,
 * transfer bytes, then compare position, size and content, or expect an exception with its exact
 * text. Some count open descriptors around a failure to show that none is left behind. Positions
 * past 32 bits are tried on both kinds of stream, with different outcomes for a write there.
 */
#include "support/BmpBytes.hpp"
#include "support/ExpectRaises.hpp"
#include "support/Process.hpp"
#include "support/TempDirectory.hpp"

#include "Streams.hpp"
#include "SysUtils.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <limits>
#include <stdexcept>

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

} // namespace

TEST(MemoryStream, MovesBytesAndStopsAtItsEnd)
{
    TMemoryStream stream;
    const std::array<std::uint8_t, 5> written{1, 2, 3, 4, 5};
    stream.WriteBuffer(written.data(), written.size());
    EXPECT_EQ(stream.Size(), 5);
    EXPECT_EQ(stream.Position(), 5);

    // The write left the position at the end, so reading needs a seek back first.
    stream.Seek(3, TSeekOrigin::soBeginning);
    EXPECT_EQ(stream.Remaining(), 2);
    std::array<std::uint8_t, 4> read{};
    EXPECT_EQ(stream.Read(read.data(), read.size()), 2u) << "a short read reports what it moved";
    EXPECT_EQ(read[0], 4);
    EXPECT_EQ(read[1], 5);

    // Overwriting in the middle keeps the size; writing past the end grows it.
    stream.Seek(4, TSeekOrigin::soBeginning);
    // Position 4 of 5 bytes: the first byte replaces the old 5, the other two extend the stream to
    // 7.
    stream.WriteBuffer(written.data(), 3);
    EXPECT_EQ(StreamBytes(stream), (Bytes{1, 2, 3, 4, 1, 2, 3}));

    EXPECT_EQ(stream.Seek(-100, TSeekOrigin::soCurrent), 0) << "a seek before the start clamps";
    // Counted from the new size, 7 - 2 = 5.
    EXPECT_EQ(stream.Seek(-2, TSeekOrigin::soEnd), 5);
}

// ReadBuffer wants the whole count or raises, where Read returns a smaller count: four bytes are
// asked of a stream of three.
TEST(MemoryStream, ReadBufferPastTheEndIsAReadError)
{
    TMemoryStream stream(Bytes{1, 2, 3});
    std::array<std::uint8_t, 4> buffer{};
    ExpectRaises<EReadError>([&] { stream.ReadBuffer(buffer.data(), buffer.size()); },
                             "Stream read error");
    // A read of nothing succeeds even at the end.
    stream.Seek(3, TSeekOrigin::soBeginning);
    EXPECT_NO_THROW(stream.ReadBuffer(buffer.data(), 0));
}

TEST(FileStream, CreateTruncatesALongerFileAndReadsBackWhatItWrote)
{
    TempDirectory directory;
    // Longer than what is written later, so any bytes kept from the old file would show in the
    // size and in the final comparison.
    WriteFileBytes("existing.bin", Bytes(1000, 0xAA));
    {
        // The inner block destroys the stream before the file is read back by name, so the
        // comparison sees what is left after closing.
        TFileStream stream("existing.bin", fmCreate);
        EXPECT_EQ(stream.Size(), 0);
        const std::array<std::uint8_t, 3> bytes{7, 8, 9};
        stream.WriteBuffer(bytes.data(), bytes.size());
        stream.Seek(0, TSeekOrigin::soBeginning);
        std::array<std::uint8_t, 3> back{};
        stream.ReadBuffer(back.data(), back.size());
        EXPECT_EQ(back, bytes);
    }
    EXPECT_EQ(ReadFileBytes("existing.bin"), (Bytes{7, 8, 9}));
}

// Every refused create names the file exactly as it was passed, and leaves no descriptor open.
TEST(FileStream, RefusedCreateNamesTheFileAsPassed)
{
    TempDirectory directory;
    fs::create_directory("a-directory");
    // A missing parent directory is tried with and without "./", since a tidied path would lose
    // the prefix in the message. The other rows are a directory, an empty name and a mode other
    // than fmCreate.
    const struct
    {
        const char* Name;
        WORD Mode;
    } cases[] = {
        {"no/such/dir/x.bmp", fmCreate},
        {"./no/such/dir/x.bmp", fmCreate},
        {"a-directory", fmCreate},
        {"", fmCreate},
        {"plain.bmp", 0}, // only create mode is known
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Taken anew for each case, so a leak is reported with the name that caused it.
        const int before = OpenDescriptorCount();
        ExpectRaises<EFCreateError>([&] { TFileStream stream(c.Name, c.Mode); },
                                    std::string("Cannot create file ") + c.Name);
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
    // The mode is refused before anything is created on disk.
    EXPECT_FALSE(fs::exists("plain.bmp"));
}

// /dev/full opens normally and fails on writing, which separates a write error from a create
// error. The link gives it an ordinary file name.
TEST(FileStream, FullDeviceIsAWriteErrorAndTheFileIsClosed)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "the system has no always-full device";
    TempDirectory directory;
    fs::create_symlink("/dev/full", "full.bmp");
    const int before = OpenDescriptorCount();
    {
        TFileStream stream("full.bmp", fmCreate);
        const std::array<std::uint8_t, 16> bytes{};
        // The error must come from WriteBuffer itself; a stream that held the bytes back until
        // closing would fail here.
        ExpectRaises<EWriteError>([&] { stream.WriteBuffer(bytes.data(), bytes.size()); },
                                  "Stream write error");
    }
    // Counted after the block, when the destructor has run on a stream whose write failed.
    EXPECT_EQ(OpenDescriptorCount(), before);
}

// Positions a 32-bit off_t or size_t cannot hold: past the largest signed and unsigned 32-bit
// values. Each stream keeps them whole; a file grows there sparsely.
constexpr std::int64_t PositionsPast32Bits[] = {(std::int64_t{1} << 31) + 7,
                                                (std::int64_t{1} << 32) + 5};

TEST(FileStream, PositionsPast32BitsAreKeptWhole)
{
    TempDirectory directory;
    TFileStream stream("large.bin", fmCreate);
    // The positions rise, so each write is at the end and the size is again position + 1. Cut to
    // 32 bits, the second one would be 5.
    for (const std::int64_t position : PositionsPast32Bits) {
        SCOPED_TRACE(position);
        EXPECT_EQ(stream.Seek(position, TSeekOrigin::soBeginning), position);
        const std::uint8_t byte = 0x5A;
        stream.WriteBuffer(&byte, 1);
        EXPECT_EQ(stream.Position(), position + 1);
        EXPECT_EQ(stream.Size(), position + 1);
        // The write moved the position one byte on, so go back to read that byte.
        stream.Seek(position, TSeekOrigin::soBeginning);
        std::uint8_t back = 0;
        stream.ReadBuffer(&back, 1);
        EXPECT_EQ(back, byte);
    }
}

// A seek past the end is kept, not clamped to the size; what remains there is 0 rather than a
// negative number, and a read moves nothing.
TEST(MemoryStream, PositionsPast32BitsAreKeptAndWriteNothingThere)
{
    TMemoryStream stream(Bytes{1, 2, 3});
    const std::array<std::uint8_t, 16> bytes{};
    for (const std::int64_t position : PositionsPast32Bits) {
        SCOPED_TRACE(position);
        EXPECT_EQ(stream.Seek(position, TSeekOrigin::soBeginning), position);
        EXPECT_EQ(stream.Position(), position);
        EXPECT_EQ(stream.Remaining(), 0);
        std::array<std::uint8_t, 4> read{};
        EXPECT_EQ(stream.Read(read.data(), read.size()), 0u);
    }
    // A write's end must not wrap round and land it outside the bytes: where memory cannot reach,
    // the write is refused. (At 64 bits only the last few positions are out of reach; at 32 bits
    // 4 GiB is too.)
    const auto limit = static_cast<std::int64_t>(std::min<std::uint64_t>(
        std::vector<std::uint8_t>().max_size(), std::numeric_limits<std::int64_t>::max()));
    // Sixteen bytes from limit - 8 would end 8 past the limit, and from the largest 64-bit
    // position the sum itself overflows. The last position is for a 32-bit size_t, where
    // 4294967288 + 16 wraps to 8.
    for (const std::int64_t position : {limit - 8, limit, std::numeric_limits<std::int64_t>::max(),
                                        (std::int64_t{1} << 32) - 8}) {
        // A write at limit - 16 would end exactly at the limit, so from there down the size is not
        // out of range and the write might really allocate.
        if (position <= limit - 16)
            continue; // memory a 64-bit process may really hold
        SCOPED_TRACE(position);
        stream.Seek(position, TSeekOrigin::soBeginning);
        ExpectRaises<EWriteError>([&] { stream.WriteBuffer(bytes.data(), bytes.size()); },
                                  "Stream write error");
        // A refused write must neither grow the stream nor change its bytes.
        EXPECT_EQ(StreamBytes(stream), (Bytes{1, 2, 3}));
    }
}

TEST(Format, FillsPlaceholdersFromLeftToRight)
{
    EXPECT_EQ(Format(Messages::SFCreateError, {"no/such/dir/x.bmp"}),
              "Cannot create file no/such/dir/x.bmp");
    EXPECT_EQ(Format(Messages::SClassNotFound, {"Tbitmap"}), "Class Tbitmap not found");
    EXPECT_EQ(Format(Messages::SExternalException, {ExternalExceptionCode}),
              "External exception EEFFACE");
    EXPECT_EQ(Format(Messages::SReadingProperty, {"Form1", ".", "Caption", "Invalid"}),
              "Error reading Form1.Caption: Invalid");
    // Hexadecimal comes out in capitals without padding or prefix, and zero still gives one digit.
    EXPECT_EQ(Format("%d|%d|%x|%x", {-42LL, 0LL, 0LL, 255LL}), "-42|0|0|FF");
    EXPECT_EQ(Format("100%% of %s%", {"it"}), "100% of it%") << "a trailing % stays as written";
}

// Both a missing argument and one of the wrong kind throw std::logic_error: numbers are not turned
// into text for %s, nor text into numbers for %d or %x.
TEST(Format, PlaceholderWithoutAMatchingArgumentIsAProgrammingError)
{
    EXPECT_THROW(Format("%s and %s", {"one"}), std::logic_error);
    EXPECT_THROW(Format("%d", {"text"}), std::logic_error);
    EXPECT_THROW(Format("%s", {1LL}), std::logic_error);
    EXPECT_THROW(Format("%x", {"text"}), std::logic_error);
}
