/*
 * Drives the form's button handler directly and checks the 8-bit file it writes against the blue
 * bytes of the 24-bit source. Each test makes a form in a temporary current directory, usually
 * loads Image1, clicks, then reads the result file and the bitmap shown in Image_temp. The failure
 * tests bring about bad sources, exhausted memory and unwritable targets, and check what is left
 * behind through live image, palette and descriptor counts. Those counts are process-wide, so a
 * baseline must be taken after the setup and right before the step under test.
 */
#include "support/BmpBytes.hpp"
#include "support/ExpectRaises.hpp"
#include "support/FormFixture.hpp"
#include "support/Process.hpp"
#include "support/ProcessState.hpp"
#include "support/TempDirectory.hpp"

#include "BitmapImage.hpp"
#include "ExtCtrls.hpp"
#include "Graphics.hpp"
#include "Streams.hpp"
#include "Unit1.h"
#include "Windows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <new>
#include <stdexcept>

using namespace TestSupport;
namespace fs = std::filesystem;

namespace {

// A relative name: it lands in the fixture's temporary folder because that is the current
// directory.
constexpr const char* ResultFile = "Image_Test01.bmp";
constexpr const char* NotABlueChannelSource =
    "The source picture must be 24 bits per pixel and at least 100 pixels wide";

// The result's exact layout, and each of its pixels equal to the blue byte of the same pixel in
// the same stored row of the 24-bit source file.
void ExpectGrayLevelFileOf(const Bytes& Result, const Bytes& Source)
{
    // The helper describes the first argument's departure from the expected file as text, so a
    // failure prints that text; an empty one means equal.
    EXPECT_EQ(ResultFileDifference(Result, ExpectedResultFile(Source)), "");
}

// Member order matters: the folder is entered before the form is made, and the form is destroyed
// before the folder is left and removed.
class ConversionTest : public testing::Test
{
protected:
    // Calls the handler as a plain function, so whatever it throws reaches the test.
    void Click() { FForm->Button1Click(FForm->Button1); }
    TBitmap& Shown() const
    {
        // Null both when nothing is shown and when the graphic is of another class; throwing ends
        // the test instead of handing out a bad reference.
        auto* bitmap = dynamic_cast<TBitmap*>(FForm->Image_temp->Picture()->Graphic());
        if (bitmap == nullptr)
            throw std::logic_error("Image_temp shows no bitmap");
        return *bitmap;
    }

    TempDirectory FDirectory;
    std::unique_ptr<TForm1> FForm = MakeForm();
};

} // namespace

TEST_F(ConversionTest, StoredPictureBecomesTheGrayLevelFile)
{
    const Bytes source = SourcePictureBytes();
    LoadStoredPicture(*FForm->Image1, source);
    Click();

    const Bytes result = ReadFileBytes(ResultFile);
    ExpectGrayLevelFileOf(result, source);
    // Row 99 starts at 1078 + 99 * 100 in the result, after 54 header bytes and 256 colours of 4,
    // and at 54 + 99 * 300 in the source, where the first byte of a pixel is blue.
    EXPECT_EQ(result.at(10978), source.at(29754)) << "the last stored row starts where it should";
}

// The asymmetric source shows flipped rows, mirrored columns and swapped channels; a wider
// source with padded rows gives its first 100 pixels of each row.
TEST_F(ConversionTest, BlueChannelBecomesTheGrayLevel)
{
    // At 100 pixels a row is 300 bytes without padding. At 103 it is 309 padded to 312, so
    // stepping by the pixel bytes alone would drift by 3 bytes a row.
    for (int width : {100, 103}) {
        SCOPED_TRACE(width);
        const Bytes source = AsymmetricSource(width, 100);
        TMemoryStream stream(source);
        FForm->Image1->Picture()->Bitmap()->LoadFromStream(stream);
        Click();

        const Bytes result = ReadFileBytes(ResultFile);
        ExpectGrayLevelFileOf(result, source);
        // The first four pixels of the first stored row follow the 1078 bytes of headers and
        // colour table. Reading red or green instead of blue would change these values.
        EXPECT_EQ(result.at(1078), 255) << "pure blue";
        EXPECT_EQ(result.at(1079), 0) << "pure red";
        EXPECT_EQ(result.at(1080), 0) << "pure green";
        EXPECT_EQ(result.at(1081), 128) << "(128, 7, 200)";
    }
}

TEST_F(ConversionTest, ClicksRepeatTheSameFileAndLeaveImage1AsItWas)
{
    const Bytes source = SourcePictureBytes();
    LoadStoredPicture(*FForm->Image1, source);
    // Kept as a pointer, because the test asks for the same object afterwards and not merely for
    // equal pixels.
    TGraphic* sourceGraphic = FForm->Image1->Picture()->Graphic();
    const Bytes image1Before = SavedBytes(*sourceGraphic);
    // The source is already loaded, so only what the clicks add is counted.
    const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();
    const std::size_t palettesBefore = Diagnostics::LivePaletteCount();

    Click();
    const Bytes first = ReadFileBytes(ResultFile);
    // The shown bitmap holds the target's image itself: one image and one palette more.
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore + 1);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), palettesBefore + 1);
    Click();
    EXPECT_EQ(ReadFileBytes(ResultFile), first);
    // Still one more, not two: the second result replaces the first, whose image and palette must
    // be released.
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore + 1);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), palettesBefore + 1);

    EXPECT_EQ(FForm->Image1->Picture()->Graphic(), sourceGraphic);
    EXPECT_EQ(SavedBytes(*sourceGraphic), image1Before);

    TBitmap& shown = Shown();
    EXPECT_EQ(shown.PixelFormat(), pf8bit);
    EXPECT_EQ(SavedBytes(shown), first);
    std::array<PALETTEENTRY, 256> entries{};
    // A short count ends the test, since the loop below would otherwise compare entries that were
    // not filled.
    ASSERT_EQ(GetPaletteEntries(shown.Palette(), 0, 256, entries.data()), 256u);
    for (UINT i = 0; i < 256; ++i)
        EXPECT_EQ(entries[i], (PALETTEENTRY{BYTE(i), BYTE(i), BYTE(i), 0})) << i;
}

TEST_F(ConversionTest, SavingOverALongerFileLeavesExactlyTheResult)
{
    const Bytes source = SourcePictureBytes();
    LoadStoredPicture(*FForm->Image1, source);
    // The result is 1078 + 100 * 100 = 11078 bytes. Without truncation 38922 of these old bytes
    // would remain behind it.
    WriteFileBytes(ResultFile, Bytes(50000, 0x5A));
    Click();
    ExpectGrayLevelFileOf(ReadFileBytes(ResultFile), source);
}

// A source the gather cannot read is refused before any pixel is taken: nothing is shown,
// nothing is written and nothing is left behind.
TEST_F(ConversionTest, SourcesTheGatherCannotReadAreRefused)
{
    // Only the 8-bit shape gets a colour table. The pixel values do not matter, since these
    // sources are to be refused for their shape.
    const auto shaped = [](int Width, int Height, int BitCount) {
        return MakeBmp({Width, Height, BitCount, BitCount == 8 ? 256 : 0,
                        [](int Row, int Column) { return BYTE(Row + Column); }});
    };
    // Two different checks refuse these: depth and width are judged together, while too few rows
    // show up as a scan line out of range. A missing picture has no lines at all and ends in the
    // second error.
    const struct
    {
        const char* Name;
        Bytes Source; // empty: Image1 holds no picture
        const char* ExceptionClass;
        const char* Message;
    } cases[] = {
        {"24-bit, 99 wide", AsymmetricSource(99, 100), "EInvalidGraphic", NotABlueChannelSource},
        {"8-bit", shaped(100, 100, 8), "EInvalidGraphic", NotABlueChannelSource},
        {"32-bit", shaped(100, 100, 32), "EInvalidGraphic", NotABlueChannelSource},
        {"24-bit, 99 rows", AsymmetricSource(100, 99), "EInvalidGraphicOperation",
         "Scan line index out of range"},
        {"24-bit, 1 row", AsymmetricSource(300, 1), "EInvalidGraphicOperation",
         "Scan line index out of range"},
        {"no picture", {}, "EInvalidGraphicOperation", "Scan line index out of range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new form for each case, so nothing shown or loaded earlier can hide a fault. The old
        // form is gone before the baselines below are taken.
        FForm = MakeForm();
        if (!c.Source.empty())
            LoadStoredPicture(*FForm->Image1, c.Source);
        const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();
        const std::size_t palettesBefore = Diagnostics::LivePaletteCount();
        try {
            Click();
            // Not fatal, so the checks after the click and the remaining cases still run.
            ADD_FAILURE() << "the source was accepted";
        } catch (const Exception& error) {
            EXPECT_STREQ(error.ClassName(), c.ExceptionClass);
            EXPECT_EQ(error.Message(), c.Message);
        }
        EXPECT_EQ(FForm->Image_temp->Picture()->Graphic(), nullptr);
        // The cases share one folder, so a file written by one of them would fail the later ones
        // too.
        EXPECT_FALSE(fs::exists(ResultFile));
        EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore);
        EXPECT_EQ(Diagnostics::LivePaletteCount(), palettesBefore);
    }
}

// Exhaustion is not a layer exception: it travels as std::bad_alloc, and everything the
// handler had built by then is released.
TEST_F(ConversionTest, SampleBufferExhaustionPropagatesAsBadAlloc)
{
    LoadStoredPicture(*FForm->Image1, SourcePictureBytes());
    const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();
    const std::size_t palettesBefore = Diagnostics::LivePaletteCount();
    {
        // Set up only after the source is loaded, and ended with this block, so the checks and the
        // second click run with allocations working again.
        ScopedAllocationFailures failNext(0, 1);
        try {
            Click();
            ADD_FAILURE() << "the click succeeded";
        } catch (const Exception& error) {
            // Caught ahead of std::bad_alloc so that a translated error is reported by its class.
            // The empty handler below is the expected way out.
            ADD_FAILURE() << "raised " << error.ClassName() << " instead";
        } catch (const std::bad_alloc&) {
        }
    }
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), imagesBefore);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), palettesBefore);
    EXPECT_EQ(FForm->Image_temp->Picture()->Graphic(), nullptr);
    EXPECT_FALSE(fs::exists(ResultFile));

    Click();
    EXPECT_TRUE(fs::exists(ResultFile)) << "the next click, with memory, succeeds";
}

TEST_F(ConversionTest, FullDiskIsAWriteErrorAfterTheResultIsShown)
{
    if (!fs::exists("/dev/full"))
        GTEST_SKIP() << "the system has no always-full device";
    const Bytes source = SourcePictureBytes();
    LoadStoredPicture(*FForm->Image1, source);
    // The device can be opened but refuses data with a disk-full error, so creation succeeds and
    // only the write fails.
    fs::create_symlink("/dev/full", ResultFile);
    const int descriptorsBefore = OpenDescriptorCount();

    ExpectRaises<EWriteError>([&] { Click(); }, "Stream write error");
    // The file opened for the failed write must have been closed on the way out.
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    EXPECT_TRUE(fs::is_symlink(ResultFile));
    // The handler shows its result before it saves, so the bitmap is complete although the file is
    // not.
    ExpectGrayLevelFileOf(SavedBytes(Shown()), source);
}

TEST_F(ConversionTest, MissingDirectoryIsNamedAsPassed)
{
    LoadStoredPicture(*FForm->Image1, SourcePictureBytes());
    // Gives Image_temp a picture to save; the call under test is SaveToFile, not the handler.
    Click();
    const int descriptorsBefore = OpenDescriptorCount();
    ExpectRaises<EFCreateError>(
        [&] { FForm->Image_temp->Picture()->SaveToFile("no/such/dir/x.bmp"); },
        "Cannot create file no/such/dir/x.bmp");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
}

TEST_F(ConversionTest, ReadOnlyTargetIsRefusedAndKeepsItsContent)
{
    // A privileged user may write to read-only files, so the refusal would not happen. The test
    // then runs itself again without privileges and takes over that outcome.
    if (IsPrivileged()) {
        EXPECT_TRUE(RunCurrentTestUnprivileged());
        return;
    }
    const Bytes source = AsymmetricSource();
    LoadStoredPicture(*FForm->Image1, source);
    const Bytes old{'o', 'l', 'd', ' ', 'r', 'e', 's', 'u', 'l', 't'};
    WriteFileBytes(ResultFile, old);
    // Replaces the whole permission set, which takes the write permission from the owner too.
    fs::permissions(ResultFile,
                    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    const int descriptorsBefore = OpenDescriptorCount();

    ExpectRaises<EFCreateError>([&] { Click(); }, "Cannot create file Image_Test01.bmp");
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    // The refusal must come before truncation, or the old content would be lost.
    EXPECT_EQ(ReadFileBytes(ResultFile), old);
    ExpectGrayLevelFileOf(SavedBytes(Shown()), source);
}

// The result file is shared with nobody while it is written: a file another writer holds open is
// refused, and what that writer put there stays.
TEST_F(ConversionTest, TargetHeldOpenByAnotherWriterIsRefusedAndKeepsItsContent)
{
    const Bytes source = AsymmetricSource();
    LoadStoredPicture(*FForm->Image1, source);
    const Bytes held{'h', 'e', 'l', 'd'};
    {
        TFileStream holder(ResultFile, fmCreate);
        holder.WriteBuffer(held.data(), held.size());
        // Taken while the holder is open, so its own descriptor belongs to the baseline.
        const int descriptorsBefore = OpenDescriptorCount();

        ExpectRaises<EFCreateError>([&] { Click(); }, "Cannot create file Image_Test01.bmp");
        EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
        ExpectGrayLevelFileOf(SavedBytes(Shown()), source);
    }
    EXPECT_EQ(ReadFileBytes(ResultFile), held);

    // With the holder closed the same click succeeds and replaces the four held bytes, so the
    // refusal left nothing locked.
    Click();
    ExpectGrayLevelFileOf(ReadFileBytes(ResultFile), source);
}
