// Faults met by the running program: while a click converts and saves, and while it starts from
// its embedded resources. Each goes through WinMain and the real message loop, and is judged by
// what the user sees (the error box's text, the form's pixels) and what is left on disk.

#include "support/AllocationProbe.hpp"
#include "support/BmpBytes.hpp"
#include "support/Bytes.hpp"
#include "support/Process.hpp"

#include "BitmapImage.hpp"
#include "Forms.hpp"
#include "Startup.hpp"
#include "Unit1.h"
#include "Windows.hpp"
#include "support/GuiTestSupport.hpp"
#include "support/ProcessState.hpp"
#include "support/ProgramFixture.hpp"
#include "support/TempDirectory.hpp"

#include <QApplication>
#include <QImage>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

using TestSupport::Bytes;
using TestSupport::FindText;
using TestSupport::ReadFileBytes;

constexpr const char* ResultName = "Image_Test01.bmp";
const QRect ImageTempRect(8, 8, 100, 100);

// Stored rows of the photograph the stored form carries, from the source tree, bottom row first,
// 300 bytes each (blue, green, red): the expectations below are worked out from it, not from what
// the program loaded.
Bytes SourceRows()
{
    const Bytes file = TestSupport::SourcePictureBytes();
    if (file.size() != 54 + 30000 || file[0] != 'B' || file[1] != 'M' || file[10] != 54 ||
        file[18] != 100 || file[22] != 100 || file[28] != 24)
        throw std::runtime_error("the source photograph is not the 100 x 100 24-bit picture");
    return Bytes(file.begin() + 54, file.end());
}

BYTE BlueAt(const Bytes& Rows, int X, int YFromTop)
{
    return Rows[static_cast<std::size_t>((99 - YFromTop) * 300 + 3 * X)];
}

// What the window system holds for a client rectangle of the window: the pixels last painted,
// not a fresh rendering.
QImage Painted(QWidget* Window, const QRect& Rect)
{
    return Window->screen()
        ->grabWindow(Window->winId(), Rect.x(), Rect.y(), Rect.width(), Rect.height())
        .toImage();
}

// Empty when every pixel of Image is Expect(x, y); else where and how the first one differs.
std::string Mismatch(const QImage& Image, const std::function<QColor(int, int)>& Expect)
{
    if (Image.size() != QSize(100, 100))
        return "got an image of " + std::to_string(Image.width()) + " x " +
               std::to_string(Image.height());
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            if (const QColor got = Image.pixelColor(x, y), want = Expect(x, y); got != want) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") is " << got.name().toStdString()
                     << ", not " << want.name().toStdString();
                return text.str();
            }
    return {};
}

// The program's result file as the user could find it: what it is and what it holds.
struct FileState
{
    fs::file_type Type = fs::file_type::not_found;
    fs::path LinkTarget;
    Bytes Content;
    fs::file_time_type Modified;
    fs::perms Permissions = fs::perms::none;

    bool operator==(const FileState&) const = default;
};

FileState StateOf(const fs::path& Path)
{
    FileState state;
    const fs::file_status status = fs::symlink_status(Path);
    state.Type = status.type();
    if (state.Type == fs::file_type::symlink)
        state.LinkTarget = fs::read_symlink(Path);
    if (state.Type == fs::file_type::regular) {
        state.Content = ReadFileBytes(Path);
        state.Modified = fs::last_write_time(Path);
        state.Permissions = status.permissions();
    }
    return state;
}

void PrintTo(const FileState& State, std::ostream* Out)
{
    *Out << "type " << static_cast<int>(State.Type) << ", link " << State.LinkTarget << ", "
         << State.Content.size() << " bytes";
}

void ChangeDirectory(const fs::path& Path)
{
    if (::chdir(Path.c_str()) != 0)
        throw std::runtime_error("chdir " + Path.string() + ": " + std::strerror(errno));
}

// A cause that makes the next click fail, set up in the test's folder; it returns the path the
// program will try to write. Remove takes the cause away again.
struct ClickFault
{
    const char* Case;
    std::function<fs::path(const fs::path& Folder)> Cause;
    std::function<void(const fs::path& Folder)> Remove;
    const char* Text;
    // The click got as far as showing the new image before it failed.
    bool FailsAfterShowing;
    // Root ignores file modes, so the case runs again as an unprivileged user.
    bool NeedsUnprivileged;
};

const ClickFault ClickFaults[] = {
    {"WorkingDirectoryRemoved",
     [](const fs::path& Folder) {
         const fs::path gone = Folder / "gone";
         fs::create_directory(gone);
         ChangeDirectory(gone);
         fs::remove(gone);
         return gone / ResultName;
     },
     [](const fs::path& Folder) { ChangeDirectory(Folder); },
     "Cannot create file Image_Test01.bmp.", true, false},
    {"ReadOnlyExistingFile",
     [](const fs::path& Folder) {
         std::ofstream(Folder / ResultName) << "the result of an earlier run\n";
         fs::permissions(Folder / ResultName,
                         fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return Folder / ResultName;
     },
     [](const fs::path& Folder) {
         fs::permissions(Folder / ResultName, fs::perms::owner_write, fs::perm_options::add);
     },
     "Cannot create file Image_Test01.bmp.", true, true},
    {"DiskFull",
     [](const fs::path& Folder) {
         fs::create_symlink("/dev/full", Folder / ResultName);
         return Folder / ResultName;
     },
     [](const fs::path& Folder) { fs::remove(Folder / ResultName); }, "Stream write error.", true,
     false},
    {"SampleBufferNotAllocated",
     [](const fs::path& Folder) {
         TestSupport::FailAllocations(0, 1);
         return Folder / ResultName;
     },
     [](const fs::path&) { TestSupport::FailAllocations(0, 0); }, "External exception EEFFACE.",
     false, false},
    // The layer's memory, unlike the handler's own buffer, fails as the platform's does. No
    // request of the click comes before the target bitmap's 10,000 pixels that is this large.
    {"TargetBitmapNotAllocated",
     [](const fs::path& Folder) {
         TestSupport::FailNextAllocationOfAtLeast(100 * 100);
         return Folder / ResultName;
     },
     [](const fs::path&) { TestSupport::FailNextAllocationOfAtLeast(0); }, "Out of memory.", false,
     false},
};

void PrintTo(const ClickFault& Fault, std::ostream* Out)
{
    *Out << Fault.Case;
}

using ClickFaultTest = TestSupport::ProgramFixture<::testing::TestWithParam<ClickFault>>;

} // namespace

TEST_P(ClickFaultTest, ShowsItsMessageLeavesTheFileAloneAndTheNextClickWorks)
{
    const ClickFault& row = GetParam();
    if (row.NeedsUnprivileged && TestSupport::IsPrivileged()) {
        EXPECT_TRUE(TestSupport::RunCurrentTestUnprivileged());
        return;
    }
    const Bytes expected = TestSupport::ExpectedResultFile(TestSupport::SourcePictureBytes());
    const Bytes rows = SourceRows();
    const auto gray = [&](int X, int Y) {
        const int level = BlueAt(rows, X, Y);
        return QColor(level, level, level);
    };

    PostToLoop([&] {
        QWidget* window = FindWindow("Form1");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QPushButton* button = FindButton(window, "Button1");
        ASSERT_NE(button, nullptr);
        const QPoint center = button->geometry().center();
        const QColor background = Painted(window, QRect(400, 400, 1, 1)).pixelColor(0, 0);

        const fs::path target = row.Cause(FFolder.Path());
        const FileState before = StateOf(target);
        std::optional<QImage> shownUnderTheBox;
        FBoxes.WhileOpen = [&](QMessageBox&) { shownUnderTheBox = Painted(window, ImageTempRect); };
        Click(window, center);

        ASSERT_EQ(FBoxes.Boxes.size(), 1u);
        EXPECT_EQ(FBoxes.Boxes[0].Text.toStdString(), row.Text);
        EXPECT_EQ(StateOf(target), before) << "the failed click changed " << target;
        ASSERT_TRUE(shownUnderTheBox.has_value());
        const TGraphic* shown = Form1->Image_temp->Picture()->Graphic();
        if (row.FailsAfterShowing) {
            const auto* bitmap = dynamic_cast<const TBitmap*>(shown);
            ASSERT_NE(bitmap, nullptr);
            EXPECT_EQ(bitmap->Width(), 100);
            EXPECT_EQ(bitmap->Height(), 100);
            EXPECT_EQ(bitmap->PixelFormat(), pf8bit);
            EXPECT_EQ(Mismatch(*shownUnderTheBox, gray), "") << "Image_temp under the box";
        } else {
            EXPECT_TRUE(shown == nullptr || shown->Empty());
            EXPECT_EQ(Mismatch(*shownUnderTheBox, [&](int, int) { return background; }), "")
                << "Image_temp under the box";
        }

        row.Remove(FFolder.Path());
        FBoxes.WhileOpen = nullptr;
        Click(window, center);
        EXPECT_EQ(FBoxes.Boxes.size(), 1u) << "the click after the cause was gone failed";
        EXPECT_EQ(
            TestSupport::ResultFileDifference(ReadFileBytes(FFolder.Path() / ResultName), expected),
            "");
        EXPECT_EQ(Mismatch(Painted(window, ImageTempRect), gray), "") << "Image_temp";
    });
    EXPECT_EQ(RunWinMain(WinMain, ""), 0);
}

INSTANTIATE_TEST_SUITE_P(DuringAClick, ClickFaultTest, ::testing::ValuesIn(ClickFaults),
                         [](const ::testing::TestParamInfo<ClickFault>& Info) {
                             return Info.param.Case;
                         });

namespace {

void Overwrite(Bytes& Data, std::size_t At, std::string_view Text)
{
    std::copy(Text.begin(), Text.end(), Data.begin() + static_cast<std::ptrdiff_t>(At));
}

void AddToUInt32(Bytes& Data, std::size_t At, std::int64_t Change)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = value << 8 | Data[At + static_cast<std::size_t>(i)];
    value = static_cast<std::uint32_t>(value + Change);
    for (int i = 0; i < 4; ++i)
        Data[At + static_cast<std::size_t>(i)] = static_cast<BYTE>(value >> (8 * i));
}

// The picture payload in the stored form is "Picture.Data", a binary value (type 10, 32-bit
// length) holding the class name as a short string, the bitmap's 32-bit size and its file.
// Cutting bytes off the end of the pixels and shrinking both lengths to match leaves a stream
// that reads cleanly up to a bitmap file shorter than its own header says.
Bytes PicturePixelsCut(Bytes Form)
{
    constexpr std::size_t Cut = 3000;
    const std::size_t className = FindText(Form, "\x07TBitmap");
    const std::size_t binaryLength = className - 4;
    const std::size_t bitmapSize = className + 8;
    if (Form[binaryLength - 1] != 10 || bitmapSize + 4 > Form.size())
        throw std::runtime_error("the stored picture is not where it was expected");
    const std::size_t fileEnd =
        bitmapSize + 4 +
        (std::size_t{Form[bitmapSize]} | std::size_t{Form[bitmapSize + 1]} << 8 |
         std::size_t{Form[bitmapSize + 2]} << 16 | std::size_t{Form[bitmapSize + 3]} << 24);
    if (fileEnd > Form.size() || fileEnd - Cut < bitmapSize + 4 + 54)
        throw std::runtime_error("the stored picture is not where it was expected");
    AddToUInt32(Form, binaryLength, -static_cast<std::int64_t>(Cut));
    AddToUInt32(Form, bitmapSize, -static_cast<std::int64_t>(Cut));
    Form.erase(Form.begin() + static_cast<std::ptrdiff_t>(fileEnd - Cut),
               Form.begin() + static_cast<std::ptrdiff_t>(fileEnd));
    return Form;
}

struct StartFault
{
    const char* Case;
    std::string_view Type;
    std::string_view Name;
    std::function<Bytes(Bytes)> Damage;
    const char* Text;
    // The failure comes while Form1 is built from its stored form; an icon fails later, when
    // the built form is first shown.
    bool WhileCreatingTheForm;
};

// A missing TFORM1 or MAINICON is ProgramTest.AFailedStartShowsTheBoxAndEndsWithAFailureCode
// (test_program.cpp); every way the icon can be damaged is MainIcon.* (test_icon.cpp).
const StartFault StartFaults[] = {
    {"FormStreamCutInHalf", RT_RCDATA, "TFORM1",
     [](Bytes Form) {
         Form.resize(Form.size() / 2);
         return Form;
     },
     "Stream read error.", true},
    {"FormStreamWithAnotherSignature", RT_RCDATA, "TFORM1",
     [](Bytes Form) {
         Overwrite(Form, 0, "TPF1");
         return Form;
     },
     "Invalid stream format.", true},
    {"PictureWithoutItsBMSignature", RT_RCDATA, "TFORM1",
     [](Bytes Form) {
         Overwrite(Form, FindText(Form, "BM", FindText(Form, "TBitmap")), "MB");
         return Form;
     },
     "Bitmap image is not valid.", true},
    {"PicturePixelsCut", RT_RCDATA, "TFORM1", PicturePixelsCut, "Stream read error.", true},
    {"PictureClassNameInAnotherCase", RT_RCDATA, "TFORM1",
     [](Bytes Form) {
         Overwrite(Form, FindText(Form, "TBitmap"), "Tbitmap");
         return Form;
     },
     "Class Tbitmap not found.", true},
    {"IconImageOneByteShort", RT_ICON, "#1",
     [](Bytes Icon) {
         Icon.pop_back();
         return Icon;
     },
     "Icon MAINICON is not a valid 32 x 32, 16-colour icon.", false},
};

void PrintTo(const StartFault& Fault, std::ostream* Out)
{
    *Out << Fault.Case;
}

using StartFaultTest = TestSupport::ProgramFixture<::testing::TestWithParam<StartFault>>;

} // namespace

TEST_P(StartFaultTest, ShowsItsMessageEndsWithAFailureCodeAndLeavesNothingBehind)
{
    const StartFault& row = GetParam();
    std::optional<Bytes> damaged;
    for (const TResourceEntry& entry : ProgramResources())
        if (entry.Type == row.Type && entry.Name == row.Name)
            damaged = row.Damage(Bytes(entry.Data.begin(), entry.Data.end()));
    ASSERT_TRUE(damaged.has_value()) << "the program has no resource " << row.Name;
    std::vector<TResourceEntry> resources = ProgramResourcesWithout({row.Name});
    resources.push_back({row.Type, row.Name, *damaged});
    const TestSupport::ScopedResources installed(resources);

    const std::size_t controls = Diagnostics::LiveControlCount();
    const std::size_t images = Diagnostics::LiveBitmapImageCount();
    const std::size_t palettes = Diagnostics::LivePaletteCount();
    const auto widgets = QApplication::allWidgets().size();
    bool formExistedAtTheBox = false;
    FBoxes.WhileOpen = [&](QMessageBox&) { formExistedAtTheBox = Form1 != nullptr; };

    EXPECT_NE(RunWinMain(WinMain, ""), 0);

    ASSERT_EQ(FBoxes.Boxes.size(), 1u);
    EXPECT_EQ(FBoxes.Boxes[0].Text.toStdString(), row.Text);
    EXPECT_TRUE(FBoxes.Boxes[0].ApplicationModal);
    EXPECT_EQ(formExistedAtTheBox, !row.WhileCreatingTheForm);
    if (row.WhileCreatingTheForm) {
        EXPECT_EQ(Form1, nullptr);
    }
    EXPECT_EQ(FindWindow("Form1"), nullptr);
    EXPECT_EQ(Diagnostics::LiveControlCount(), controls);
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), images);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), palettes);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_FALSE(fs::exists(FFolder.Path() / ResultName));
}

INSTANTIATE_TEST_SUITE_P(AtStart, StartFaultTest, ::testing::ValuesIn(StartFaults),
                         [](const ::testing::TestParamInfo<StartFault>& Info) {
                             return Info.param.Case;
                         });

// Memory refused while the stored form is read ends the start like any damaged description: one
// box, no form, nothing left behind. The stored picture's 30,066 bytes are the first request this
// large that reading the form makes.
TEST(StartWithoutMemory, ShowsOutOfMemoryAndLeavesNothingBehind)
{
    const TestSupport::TempDirectory folder;
    ErrorBoxAnswerer boxes;
    const TestSupport::ScopedResources installed(ProgramResources());
    const std::size_t controls = Diagnostics::LiveControlCount();
    const std::size_t images = Diagnostics::LiveBitmapImageCount();
    const auto widgets = QApplication::allWidgets().size();

    TestSupport::FailNextAllocationOfAtLeast(30000);
    const int exitCode = RunWinMain(WinMain, "");
    TestSupport::FailNextAllocationOfAtLeast(0);

    EXPECT_NE(exitCode, 0);
    EXPECT_TRUE(TestSupport::AllocationWasRefused());
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text.toStdString(), "Out of memory.");
    EXPECT_EQ(Form1, nullptr);
    EXPECT_EQ(FindWindow("Form1"), nullptr);
    EXPECT_EQ(Diagnostics::LiveControlCount(), controls);
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), images);
    EXPECT_EQ(QApplication::allWidgets().size(), widgets);
    EXPECT_FALSE(fs::exists(folder.Path() / ResultName));
}
