/*
 * Takes BMP files built in memory through TBitmap's stream reader and compares what it saves with
 * the bytes expected. The first tests cover well-formed files: row order, padding, the colour
 * table and header fields left at defaults. The rest is a table of damaged inputs: small builders
 * wrap one another to spoil a good file or picture payload, and one parameterised test feeds the
 * outcome to TBitmap or TPicture. That test compares the error raised, the largest allocation and
 * the process-wide count of live images, so the order in which it sets up its objects and its
 * probe matters.
 */
#include "support/AllocationProbe.hpp"
#include "support/BmpBytes.hpp"
#include "support/FormFixture.hpp"

#include "BitmapImage.hpp"
#include "Graphics.hpp"
#include "Streams.hpp"
#include "Windows.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <ostream>
#include <string>

using namespace TestSupport;

namespace {

// A pattern in which every byte of every row differs, so a row or channel in the wrong place
// shows.
std::uint8_t PatternByte(int StoredRow, int Column)
{
    // The sum is cut to a byte, so larger images would wrap. For 5 pixels of 24 bits in 3 rows the
    // last value is 17 * 2 + 3 * 14 + 1 = 77, well clear of that.
    return static_cast<std::uint8_t>(17 * StoredRow + 3 * Column + 1);
}

// One trip through reader and writer. A file already in the program's own form must come back
// equal; one in another accepted form comes back normalised.
Bytes LoadAndSave(const Bytes& File)
{
    TBitmap bitmap;
    TMemoryStream stream(File);
    bitmap.LoadFromStream(stream);
    return SavedBytes(bitmap);
}

} // namespace

TEST(BitmapFile, StoredPictureIsReadTopRowFirstAndWrittenBackUnchanged)
{
    const Bytes file = SourcePictureBytes();
    // 54 header bytes and 100 rows of 300. A row of 300 bytes is already a multiple of 4, so the
    // offsets below need no padding. A wrong size stops the test here, before those offsets are
    // used.
    ASSERT_EQ(file.size(), 30054u);

    TBitmap bitmap;
    TMemoryStream stream(file);
    bitmap.LoadFromStream(stream);
    EXPECT_EQ(bitmap.Width(), 100);
    EXPECT_EQ(bitmap.Height(), 100);
    EXPECT_EQ(bitmap.PixelFormat(), pf24bit);

    // The file holds the bottom row first; ScanLine counts from the top.
    EXPECT_EQ(std::memcmp(bitmap.ScanLine(0), file.data() + 54 + 300 * 99, 300), 0);
    // The other end of the picture: the last line from the top is the first row stored, directly
    // after the 54 header bytes.
    EXPECT_EQ(std::memcmp(bitmap.ScanLine(99), file.data() + 54, 300), 0);
    EXPECT_EQ(SavedBytes(bitmap), file);
}

TEST(BitmapFile, OddSized24BitImageIsWrittenWithPaddedRowsAndReadBack)
{
    constexpr int width = 5, height = 3; // 15 bytes of pixels per row, one byte of padding
    TBitmap bitmap;
    bitmap.SetWidth(width);
    bitmap.SetHeight(height);
    bitmap.SetPixelFormat(pf24bit);
    // Lines count from the top and the pattern from the bottom, hence height - 1 - row:
    // ScanLine(0) gets stored row 2, which starts with 17 * 2 + 1 = 35. The sixteenth byte of a
    // row is not written here, so the comparison below also covers the padding the bitmap supplies
    // itself.
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < 3 * width; ++column)
            bitmap.ScanLine(row)[column] = PatternByte(height - 1 - row, column);

    const Bytes expected = MakeBmp({width, height, 24, 0, PatternByte});
    const Bytes saved = SavedBytes(bitmap);
    EXPECT_EQ(saved, expected);
    EXPECT_EQ(U32At(saved, BmpOffset::bfSize), 54u + 16 * 3);
    EXPECT_EQ(U32At(saved, BmpOffset::biSizeImage), 16u * 3);
    // Reading its own output must lose nothing, padding included.
    EXPECT_EQ(LoadAndSave(saved), saved);
}

TEST(BitmapFile, EightBitPaletteBecomesTheColorTableInBlueGreenRedOrder)
{
    // Red, green and blue start at 10, 20 and 30, so a swapped channel shows. The flags are 0xFF
    // so that copying them into the file would show too.
    LOGPALETTE description;
    description.palVersion = 0x300;
    description.palNumEntries = 4;
    for (int i = 0; i < 4; ++i)
        description.palPalEntry[i] = {static_cast<BYTE>(10 + i), static_cast<BYTE>(20 + i),
                                      static_cast<BYTE>(30 + i), 0xFF};

    TBitmap bitmap;
    bitmap.SetWidth(3);
    bitmap.SetHeight(2);
    bitmap.SetPixelFormat(pf8bit);
    bitmap.SetPalette(CreatePalette(&description));
    // Only two pixels are set, in opposite corners, which tells a flipped or mirrored image from a
    // right one.
    bitmap.ScanLine(0)[2] = 3; // top right
    bitmap.ScanLine(1)[0] = 1; // bottom left

    const Bytes saved = SavedBytes(bitmap);
    // Headers, four colours of 4 bytes, then two rows of 3 pixels padded to 4: 78 bytes. The
    // indexing below relies on this size.
    ASSERT_EQ(saved.size(), 54u + 4 * 4 + 4 * 2);
    EXPECT_EQ(U32At(saved, BmpOffset::bfOffBits), 70u);
    EXPECT_EQ(U16At(saved, BmpOffset::biBitCount), 8);
    EXPECT_EQ(U32At(saved, BmpOffset::biClrUsed), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const std::size_t entry = BmpOffset::ColorTable + 4 * i;
        EXPECT_EQ(saved[entry + 0], 30 + i) << "blue first";
        EXPECT_EQ(saved[entry + 1], 20 + i);
        EXPECT_EQ(saved[entry + 2], 10 + i);
        EXPECT_EQ(saved[entry + 3], 0) << "palette flags are not colour data";
    }
    // The bottom row comes first: index 1 at its left, then the top row with index 3 in its third
    // pixel. The fourth byte of both rows is padding.
    EXPECT_EQ(Bytes(saved.begin() + 70, saved.end()), (Bytes{1, 0, 0, 0, 0, 0, 3, 0}));
    EXPECT_EQ(LoadAndSave(saved), saved);
}

// Files written elsewhere leave header fields at their common defaults, or fill the colour
// table's reserved bytes: each is read as the layout says and written back in the program's own
// form.
TEST(BitmapFile, FieldsLeftAtTheirDefaultsAreReadAsTheLayoutSays)
{
    struct Case
    {
        const char* Name;
        // The form the writer must produce, and also the file that is altered before loading.
        Bytes Canonical;
        // Where the altered field starts, counted from the beginning of the file.
        std::size_t Offset;
        std::uint32_t Value;
    };
    const Bytes full8 = MakeBmp({6, 2, 8, 256, PatternByte});
    // Two rows start from the same 8-bit file with a colour count of 0 and of 256. Both mean a
    // full table, so both must be saved alike. The last row alters the fourth byte of colour 5,
    // which must not survive the trip.
    const Case cases[] = {
        {"ZeroSizeImage", MakeBmp({7, 2, 24, 0, PatternByte}), BmpOffset::biSizeImage, 0},
        {"ZeroSizeImage8Bit", full8, BmpOffset::biSizeImage, 0},
        {"ZeroColorsUsedMeansAll256", full8, BmpOffset::biClrUsed, 0},
        {"All256ColorsUsed", full8, BmpOffset::biClrUsed, 256},
        {"ReservedByteOfAColorSet", full8, BmpOffset::ColorTable + 4 * 5 + 3, 0xFF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes file = c.Canonical;
        // A reserved byte is a single byte, and a 32-bit write there would spill into the next
        // colour. The header fields chosen here are 32 bits wide.
        if (c.Offset >= BmpOffset::ColorTable)
            file.at(c.Offset) = static_cast<std::uint8_t>(c.Value);
        else
            PutU32(file, c.Offset, c.Value);
        // The altered field must be gone: the comparison is with the canonical file, not with the
        // bytes that were loaded.
        EXPECT_EQ(LoadAndSave(file), c.Canonical);
    }
}

namespace {

// Which reader gets the bytes: File goes to TBitmap::LoadFromStream, Payload to
// TPicture::ReadData.
enum class EntryPoint
{
    File,
    Payload
};

struct DamagedInput
{
    const char* Name;
    EntryPoint Entry;
    // A function instead of bytes, so the static table holds only recipes and the input is built
    // when its test runs.
    std::function<Bytes()> Make;
    const char* ExceptionClass;
    const char* Message;

    // Found by GoogleTest when it prints a parameter; a failure then shows the row's name instead
    // of the raw bytes of the struct.
    friend void PrintTo(const DamagedInput& Input, std::ostream* Out) { *Out << Input.Name; }
};

constexpr const char* NotValid = "Bitmap image is not valid";
constexpr const char* ReadError = "Stream read error";

// 54 header bytes and three rows of 16, 102 in all. The cut lengths and sizes in the table are
// worked out from this.
Bytes Small24()
{
    return MakeBmp({5, 3, 24, 0, PatternByte});
}

// Rows of 6 pixels padded to 8, after a table of 16 colours: 54 + 64 + 16 = 134 bytes.
Bytes Small8()
{
    return MakeBmp({6, 2, 8, 16, PatternByte});
}

// Builders nest from the inside out: Base makes its bytes first, then this one overwrites two of
// them. Base is captured by value, so the result stays usable after this call returns.
std::function<Bytes()> With16(std::function<Bytes()> Base, std::size_t Offset, std::uint16_t Value)
{
    return [=] {
        Bytes bytes = Base();
        PutU16(bytes, Offset, Value);
        return bytes;
    };
}

// The 64-bit parameter takes signed and unsigned constants alike, up to 0xFFFFFFFF; the value
// stored is its low 32 bits.
std::function<Bytes()> With32(std::function<Bytes()> Base, std::size_t Offset, std::int64_t Value)
{
    return [=] {
        Bytes bytes = Base();
        PutU32(bytes, Offset, static_cast<std::uint32_t>(Value));
        return bytes;
    };
}

// Keep must be below the length of Base's bytes, since resize would otherwise append zeros. A
// builder wrapped around this one may patch only bytes that were kept.
std::function<Bytes()> Cut(std::function<Bytes()> Base, std::size_t Keep)
{
    return [=] {
        Bytes bytes = Base();
        bytes.resize(Keep);
        return bytes;
    };
}

// The size field is zeroed so that the sides alone decide how many bytes the rows need; the old 48
// would contradict most shapes. A negative side is stored as two's complement, -3 as 0xFFFFFFFD.
// The pixel bytes stay those of the small file.
std::function<Bytes()> Dimensions(int Width, int Height)
{
    return [=] {
        Bytes bytes = Small24();
        PutU32(bytes, BmpOffset::biWidth, static_cast<std::uint32_t>(Width));
        PutU32(bytes, BmpOffset::biHeight, static_cast<std::uint32_t>(Height));
        PutU32(bytes, BmpOffset::biSizeImage, 0);
        return bytes;
    };
}

std::function<Bytes()> Payload(std::function<Bytes()> File, const char* ClassName = "TBitmap")
{
    return [=] { return PicturePayload(File(), ClassName); };
}

// The payload of Small24 with its size field replaced.
std::function<Bytes()> PayloadClaiming(std::int64_t Size)
{
    // With the class name TBitmap the size field starts at byte 8. The payload keeps its real
    // length, so the claim can be larger or smaller than what follows.
    return With32(Payload(Small24), 8, Size);
}

// Rows fall into three groups: headers refused as invalid, inputs that end too early, and payloads
// with a wrong class. The limits separate the first two: 30000 x 30000 at 24 bits needs
// 2,700,000,000 bytes and is invalid, while 8192 x 8192 needs 201,326,592, below the limit of
// 2^28, and fails only because the bytes are missing. ColorTableCut ends at byte 96, inside the
// eleventh colour.
const DamagedInput DamagedInputs[] = {
    {"SignatureNotBM", EntryPoint::File, With16(Small24, BmpOffset::bfType, 0x4E42),
     "EInvalidGraphic", NotValid},
    {"TwoPlanes", EntryPoint::File, With16(Small24, BmpOffset::biPlanes, 2), "EInvalidGraphic",
     NotValid},
    {"CoreHeader", EntryPoint::File, With32(Small24, BmpOffset::biSize, 12), "EInvalidGraphic",
     NotValid},
    {"VersionFiveHeader", EntryPoint::File, With32(Small24, BmpOffset::biSize, 124),
     "EInvalidGraphic", NotValid},
    {"RunLengthCompression", EntryPoint::File, With32(Small8, BmpOffset::biCompression, 1),
     "EInvalidGraphic", NotValid},
    {"BitFieldsCompression", EntryPoint::File, With32(Small24, BmpOffset::biCompression, 3),
     "EInvalidGraphic", NotValid},
    {"SixteenBitDepth", EntryPoint::File, With16(Small24, BmpOffset::biBitCount, 16),
     "EInvalidGraphic", NotValid},
    {"MoreColorsThanTheDepthHolds", EntryPoint::File, With32(Small8, BmpOffset::biClrUsed, 257),
     "EInvalidGraphic", NotValid},
    {"ZeroWidth", EntryPoint::File, Dimensions(0, 3), "EInvalidGraphic", NotValid},
    {"NegativeWidth", EntryPoint::File, Dimensions(-5, 3), "EInvalidGraphic", NotValid},
    {"ZeroHeight", EntryPoint::File, Dimensions(5, 0), "EInvalidGraphic", NotValid},
    {"TopDownHeight", EntryPoint::File, Dimensions(5, -3), "EInvalidGraphic", NotValid},
    {"AbsurdWidth", EntryPoint::File, Dimensions(1 << 20, 1), "EInvalidGraphic", NotValid},
    {"AbsurdArea", EntryPoint::File, Dimensions(30000, 30000), "EInvalidGraphic", NotValid},
    // Exactly 2^32 bytes of rows: 0 in a 32-bit std::size_t, which no size check would stop.
    {"RowsOf4GiBAtTheLargestSides", EntryPoint::File,
     With16(Dimensions(MaxBitmapSide, MaxBitmapSide), BmpOffset::biBitCount, 32), "EInvalidGraphic",
     NotValid},
    {"SizeImageSmallerThanTheRows", EntryPoint::File,
     With32(Small24, BmpOffset::biSizeImage, 16 * 3 - 1), "EInvalidGraphic", NotValid},
    // The header is judged before the bytes it announces are looked for.
    {"SizeImageSmallerThanTheRowsAndCut", EntryPoint::File,
     With32(Cut(Small24, 54 + 10), BmpOffset::biSizeImage, 16 * 3 - 1), "EInvalidGraphic",
     NotValid},
    {"Empty", EntryPoint::File, [] { return Bytes{}; }, "EReadError", ReadError},
    {"FileHeaderCut", EntryPoint::File, Cut(Small24, 10), "EReadError", ReadError},
    {"InfoHeaderCut", EntryPoint::File, Cut(Small24, 30), "EReadError", ReadError},
    {"ColorTableCut", EntryPoint::File, Cut(Small8, 54 + 4 * 10 + 2), "EReadError", ReadError},
    {"PixelArrayShortByOne", EntryPoint::File, Cut(Small24, 54 + 16 * 3 - 1), "EReadError",
     ReadError},
    // Representable shapes whose pixels would take about 200 MB: the few bytes that follow
    // must be noticed before any of that is reserved.
    {"RowsClaimMoreThanFollow", EntryPoint::File, Dimensions(8192, 8192), "EReadError", ReadError},
    {"SizeImageClaimsMoreThanFollows", EntryPoint::File,
     With32(Small24, BmpOffset::biSizeImage, 200'000'000), "EReadError", ReadError},
    // Past the largest pixel array the header itself is refused, whatever follows it.
    {"SizeImageBeyondTheLargestPixelArray", EntryPoint::File,
     With32(Small24, BmpOffset::biSizeImage, MaxPixelArrayBytes + 1), "EInvalidGraphic", NotValid},
    {"PayloadClassNameInOtherCase", EntryPoint::Payload, Payload(Small24, "Tbitmap"),
     "EClassNotFound", "Class Tbitmap not found"},
    {"PayloadOtherClass", EntryPoint::Payload, Payload(Small24, "TMetafile"), "EClassNotFound",
     "Class TMetafile not found"},
    {"PayloadEmpty", EntryPoint::Payload, [] { return Bytes{}; }, "EReadError", ReadError},
    {"PayloadClassNameCut", EntryPoint::Payload, Cut(Payload(Small24), 4), "EReadError", ReadError},
    {"PayloadSizeCut", EntryPoint::Payload, Cut(Payload(Small24), 10), "EReadError", ReadError},
    {"PayloadSizeClaimsMoreThanFollows", EntryPoint::Payload, PayloadClaiming(0xFFFFFFFF),
     "EReadError", ReadError},
    // The size field is the file's bound: a header inside cannot read past it.
    {"PayloadSizeCutsTheFile", EntryPoint::Payload, PayloadClaiming(54 + 16 * 3 - 1), "EReadError",
     ReadError},
    {"PayloadCarriesADamagedFile", EntryPoint::Payload,
     Payload(With16(Small24, BmpOffset::bfType, 0)), "EInvalidGraphic", NotValid},
};

class DamagedBitmapInput : public testing::TestWithParam<DamagedInput>
{
};

} // namespace

// Each damaged input raises its own fixed error, reserves no memory beyond the size of the
// input, and leaves the bitmap or picture that was reading it as it was.
TEST_P(DamagedBitmapInput, IsRefusedWithItsFixedMessage)
{
    const DamagedInput& input = GetParam();
    const Bytes bytes = input.Make();
    TMemoryStream stream(bytes);
    TBitmap bitmap;
    TPicture picture;
    // Counted once the bitmap and the picture exist, so that anything they hold themselves is part
    // of the baseline.
    const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();

    // Stays in place if no exception comes, and the comparison with the expected class then fails
    // with a readable value.
    std::string raised = "nothing";
    std::string message;
    std::size_t largestAllocation = 0;
    {
        // Started after the input, the stream and both readers are built, so only allocations made
        // while reading are measured.
        AllocationProbe probe;
        try {
            if (input.Entry == EntryPoint::File)
                bitmap.LoadFromStream(stream);
            else
                picture.ReadData(stream);
        } catch (const Exception& error) {
            // Taken first, because copying the class name and message into strings may allocate as
            // well.
            largestAllocation = probe.Largest();
            raised = error.ClassName();
            message = error.Message();
        }
    }
    EXPECT_EQ(raised, input.ExceptionClass);
    EXPECT_EQ(message, input.Message);
    // The fixed 4096 bytes leave room for small allocations. A 102-byte file claiming 8192 x 8192
    // pixels may thus ask for 4198 bytes at once, not for 200 million.
    EXPECT_LE(largestAllocation, bytes.size() + 4096);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(picture.Graphic(), nullptr);
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore);
}

INSTANTIATE_TEST_SUITE_P(BitmapFile, DamagedBitmapInput, testing::ValuesIn(DamagedInputs),
                         [](const testing::TestParamInfo<DamagedInput>& Info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs the names to be unique, so a new row's Name must keep to
                             // that.
                             return std::string(Info.param.Name);
                         });
