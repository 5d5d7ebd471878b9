#include "ProgramRun.hpp"
#include "Win32DisabledWindows.hpp"
#include "Win32Driver.hpp"
#include "Win32IconicPreview.hpp"
#include "Win32SystemLibrary.hpp"
#include "Win32TestSupport.hpp"
#include "support/AllocationProbe.hpp"
#include "support/BmpBytes.hpp"
#include "support/TempDirectory.hpp"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

// The stored form, at the 96 pixels per inch it was stored at, which Wine reports.
constexpr RECT StoredFrame{192, 114, 192 + 783, 114 + 540};
constexpr RECT ImageTemp{8, 8, 108, 108};
constexpr RECT Image1{8, 168, 108, 268};
constexpr RECT Button1{272, 184, 272 + 75, 184 + 25};
// A client point no control covers.
constexpr POINT Background{400, 400};

// The program in-process on the Windows driver, in a folder of its own for the file it writes.
class Win32DriverTest : public ::testing::Test
{
protected:
    TWin32Session FSession;
    TestSupport::TempDirectory FFolder;
};

TEST_F(Win32DriverTest, ShowsTheStoredFormOwnedByTheApplicationWindowWithItsButtonAndIcons)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(application, nullptr);
        ASSERT_NE(form, nullptr);
        // The application window carries the taskbar button, so the form has none of its own.
        EXPECT_EQ(::GetWindow(form, GW_OWNER), application);
        EXPECT_EQ(WindowText(application), L"win32_driver_tests");
        EXPECT_NE(::GetClassLongPtrW(application, GCLP_HICON), 0) << "MAINICON from the resources";

        RECT frame{};
        ::GetWindowRect(form, &frame);
        EXPECT_EQ(frame, StoredFrame);
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(form, GWL_STYLE));
        EXPECT_EQ(style & WS_OVERLAPPEDWINDOW, DWORD{WS_OVERLAPPEDWINDOW});
        for (const WPARAM size : {ICON_BIG, ICON_SMALL}) {
            auto* icon = reinterpret_cast<HICON>(::SendMessageW(form, WM_GETICON, size, 0));
            ICONINFO info{};
            ASSERT_TRUE(icon != nullptr && ::GetIconInfo(icon, &info)) << "icon " << size;
            BITMAP color{};
            ::GetObjectW(info.hbmColor, sizeof(color), &color);
            EXPECT_EQ(color.bmWidth, 32);
            EXPECT_EQ(color.bmHeight, 32);
            ::DeleteObject(info.hbmColor);
            ::DeleteObject(info.hbmMask);
        }

        HWND button = FindChild(form, L"Button1");
        ASSERT_NE(button, nullptr);
        wchar_t className[16] = {};
        ::GetClassNameW(button, className, 16);
        EXPECT_STREQ(className, L"Button");
        const auto buttonStyle = static_cast<DWORD>(::GetWindowLongPtrW(button, GWL_STYLE));
        EXPECT_EQ(buttonStyle & BS_TYPEMASK, DWORD{BS_PUSHBUTTON});
        EXPECT_NE(buttonStyle & WS_TABSTOP, 0u);
        EXPECT_EQ(ChildRect(button), Button1);
        LOGFONTW font{};
        ASSERT_TRUE(::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)),
                                 sizeof(font), &font));
        EXPECT_EQ(font.lfHeight, -11);

        EXPECT_TRUE(PumpUntil([&] { return ::GetFocus() == button; }, "Button1 to get the focus"));
    });
    EXPECT_EQ(result, 0);
}

TEST_F(Win32DriverTest, PaintsTheBackgroundThePhotographAndAfterAClickTheGrayPicture)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        const Rgb background = FromColorRef(::GetSysColor(COLOR_BTNFACE));
        const auto photograph = [](int X, int Y) { return SourcePixel(X, Y); };
        const auto empty = [&](int, int) { return background; };
        const auto gray = [](int X, int Y) {
            const std::uint8_t level = SourcePixel(X, Y).Blue;
            return Rgb{level, level, level};
        };

        const ClientCapture before(form);
        EXPECT_EQ(before.At(Background.x, Background.y), background);
        EXPECT_EQ(before.FirstDifference(Image1.left, Image1.top, 100, 100, photograph), "");
        EXPECT_EQ(before.FirstDifference(ImageTemp.left, ImageTemp.top, 100, 100, empty), "");

        ::SendMessageW(FindChild(form, L"Button1"), BM_CLICK, 0, 0);
        const ClientCapture after(form);
        EXPECT_EQ(after.FirstDifference(ImageTemp.left, ImageTemp.top, 100, 100, gray), "");
        EXPECT_EQ(after.FirstDifference(Image1.left, Image1.top, 100, 100, photograph), "");
        EXPECT_EQ(after.At(Background.x, Background.y), background);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(std::filesystem::file_size(FFolder.Path() / "Image_Test01.bmp"), 11078u);
}

TEST_F(Win32DriverTest, TheButtonClicksOnceForEachMouseClickEnterAndSpaceAndNotWhenDisabled)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == button; }, "Button1 to get the focus"));
        int clicks = 0;
        ReplaceButton1Click([&] { ++clicks; });

        struct Input
        {
            const char* Name;
            std::function<void()> Deliver;
        };
        const Input inputs[] = {
            {"BM_CLICK", [&] { ::SendMessageW(button, BM_CLICK, 0, 0); }},
            {"mouse",
             [&] {
                 const LPARAM centre = MAKELPARAM(37, 12);
                 ::SendMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, centre);
                 ::SendMessageW(button, WM_LBUTTONUP, 0, centre);
             }},
            // Enter clicks on its way down, and its character does not click again.
            {"Enter",
             [&] {
                 ::SendMessageW(button, WM_KEYDOWN, VK_RETURN, 0x001C0001);
                 ::SendMessageW(button, WM_CHAR, L'\r', 0x001C0001);
                 ::SendMessageW(button, WM_KEYUP, VK_RETURN, 0xC01C0001);
             }},
            {"Space",
             [&] {
                 ::SendMessageW(button, WM_KEYDOWN, VK_SPACE, 0x00390001);
                 ::SendMessageW(button, WM_CHAR, L' ', 0x00390001);
                 ::SendMessageW(button, WM_KEYUP, VK_SPACE, 0xC0390001);
             }},
        };
        for (const Input& input : inputs) {
            const int before = clicks;
            input.Deliver();
            EXPECT_EQ(clicks, before + 1) << input.Name;
        }

        ::EnableWindow(button, FALSE);
        const int before = clicks;
        ::SendMessageW(button, WM_KEYDOWN, VK_RETURN, 0x001C0001);
        EXPECT_EQ(clicks, before) << "Enter on the disabled button";
        ::EnableWindow(button, TRUE);
    });
    EXPECT_EQ(result, 0);
}

::testing::AssertionResult FormActiveWithButton1Focused(const char* What)
{
    HWND form = FindForm1();
    HWND button = FindChild(form, L"Button1");
    ::testing::AssertionResult result =
        PumpUntil([&] { return ::GetActiveWindow() == form && ::GetFocus() == button; }, What);
    if (!result)
        result << "; active: " << WindowDescription(::GetActiveWindow())
               << ", focus: " << WindowDescription(::GetFocus());
    return result;
}

TEST_F(Win32DriverTest, TheErrorBoxDisablesTheFormAndItsOwnerItselfAndGivesBackActivationAndFocus)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(FormActiveWithButton1Focused("Form1 to be active with Button1 focused"));
        const MessageBoxWatch watch(form, false);

        bool seen = false;
        // Runs from the box's own message loop, once the box is there.
        PostToLoop([&] {
            HWND box = FindThreadWindow(L"#32770");
            ASSERT_NE(box, nullptr) << "no message box";
            seen = true;
            EXPECT_EQ(::GetWindow(box, GW_OWNER), application);
            EXPECT_EQ(WindowText(box), L"graylevel");
            EXPECT_EQ(WindowText(::GetDlgItem(box, 0xFFFF)), L"Cannot create file X.bmp.");
            EXPECT_FALSE(::IsWindowEnabled(form)) << "the form is disabled while the box is open";
            EXPECT_FALSE(::IsWindowEnabled(application)) << "the box disables its owner";
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        ShowErrorBox("graylevel", "Cannot create file X.bmp.");
        EXPECT_TRUE(seen);

        // The box disables its owner before it is made and enables it again before it goes,
        // only when the owner was enabled to begin with: then Windows gives the activation
        // back to the owner, not to another program's window. The form stays disabled as long
        // as the box is there.
        for (const int step : {HCBT_CREATEWND, HCBT_ACTIVATE, HCBT_DESTROYWND}) {
            const MessageBoxWatch::Step* seenStep = watch.Find(step);
            ASSERT_NE(seenStep, nullptr) << step << ": " << watch.Describe();
            EXPECT_EQ(seenStep->Owner, application);
            EXPECT_EQ(seenStep->OwnerEnabled, step == HCBT_DESTROYWND) << watch.Describe();
            EXPECT_FALSE(seenStep->OtherEnabled) << watch.Describe();
        }
        EXPECT_TRUE(::IsWindowEnabled(application));
        EXPECT_TRUE(::IsWindowEnabled(form));
        EXPECT_TRUE(FormActiveWithButton1Focused("Form1 active again with the focus on Button1"));
    });
    EXPECT_EQ(result, 0);
}

// A message box opens on its owner's monitor: the application window that owns the box is
// placed over the form first, so that the box opens where the form is, not on the primary
// monitor. Wine gives one monitor here, so the owner's place is what is checked: inside the part
// of the form that is on the screen, the form moved to where it holds not the screen's middle.
TEST_F(Win32DriverTest, TheErrorBoxsOwnerIsPlacedOverTheFormBeforeTheBoxOpens)
{
    const MessageBoxWatch watch(nullptr, false);
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(FormActiveWithButton1Focused("Form1 to be active with Button1 focused"));
        RECT frame{};
        ASSERT_TRUE(::GetWindowRect(form, &frame));
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        // Half of it off the screen's top left corner.
        ::SetWindowPos(form, nullptr, -width / 2, -height / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ASSERT_TRUE(PumpUntil(
            [&] {
                RECT moved{};
                return ::GetWindowRect(form, &moved) && moved.left == -width / 2;
            },
            "Form1 to move"));
        RECT shown{};
        ASSERT_TRUE(::GetWindowRect(form, &frame));
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        ASSERT_TRUE(
            ::GetMonitorInfoW(::MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor));
        ASSERT_TRUE(::IntersectRect(&shown, &frame, &monitor.rcWork));

        bool seen = false;
        PostToLoop([&] {
            HWND box = FindThreadWindow(L"#32770");
            ASSERT_NE(box, nullptr) << "no message box";
            seen = true;
            RECT owner{};
            ASSERT_TRUE(::GetWindowRect(application, &owner));
            const POINT place{owner.left, owner.top};
            EXPECT_TRUE(::PtInRect(&shown, place))
                << "the owner at " << owner << ", the form's visible part " << shown;
            EXPECT_EQ(::MonitorFromWindow(application, MONITOR_DEFAULTTONULL),
                      ::MonitorFromWindow(form, MONITOR_DEFAULTTONULL));
            EXPECT_EQ(::MonitorFromWindow(box, MONITOR_DEFAULTTONULL),
                      ::MonitorFromWindow(form, MONITOR_DEFAULTTONULL));
            ::PostMessageW(box, WM_COMMAND, IDOK, 0);
        });
        ShowErrorBox("graylevel", "Cannot create file X.bmp.");
        EXPECT_TRUE(seen);
        EXPECT_TRUE(FormActiveWithButton1Focused("Form1 active again with the focus on Button1"));
    });
    EXPECT_EQ(result, 0);
}

// A refused request for memory while the box disables the program's windows leaves no window
// disabled, and comes back as EOutOfMemory once EnumThreadWindows has returned, never through
// its frames. Reported from the loop, the failure shows in the box as what it is, and the
// program goes on.
TEST_F(Win32DriverTest, MemoryRefusedWhileTheBoxDisablesTheWindowsIsReportedAndTheProgramGoesOn)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        ASSERT_TRUE(FormActiveWithButton1Focused("Form1 to be active with Button1 focused"));

        TestSupport::FailNextAllocationOfAtLeast(1);
        try {
            const TDisabledWindows disabled(application);
            TestSupport::FailNextAllocationOfAtLeast(0);
            ADD_FAILURE() << "the windows were disabled although the memory was refused";
        } catch (const std::exception& failure) {
            EXPECT_STREQ(failure.what(), "Out of memory");
        }
        EXPECT_TRUE(TestSupport::AllocationWasRefused());
        EXPECT_TRUE(::IsWindowEnabled(form));

        // The click's failure goes to the error box, whose making then fails the same way.
        const MessageBoxWatch watch(form, true);
        ReplaceButton1Click([] {
            TestSupport::FailNextAllocationOfAtLeast(1);
            RaiseException("Disk full");
        });
        ::SendMessageW(button, BM_CLICK, 0, 0);
        TestSupport::FailNextAllocationOfAtLeast(0);
        EXPECT_TRUE(TestSupport::AllocationWasRefused());
        EXPECT_EQ(watch.Boxes(), 1) << watch.Describe();
        EXPECT_EQ(watch.Text(), L"Out of memory.");
        EXPECT_TRUE(::IsWindowEnabled(form));
        EXPECT_TRUE(FormActiveWithButton1Focused("Form1 active again with the focus on Button1"));

        int clicks = 0;
        ReplaceButton1Click([&] { ++clicks; });
        ::SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_EQ(clicks, 1) << "the button clicks again";
    });
    EXPECT_EQ(result, 0);
}

TEST_F(Win32DriverTest, AFirstPaintWhoseCallCannotBeQueuedIsReportedAndTheProgramGoesOn)
{
    const MessageBoxWatch watch(nullptr, true);
    const int result = RunProgramWithFirstPostRefused([&](const bool& Refused) {
        ASSERT_TRUE(PumpUntil(
            [&] { return Refused && watch.Boxes() == 1 && FindThreadWindow(L"#32770") == nullptr; },
            "the first paint's call refused, and its box shown and answered"))
            << watch.Describe();
        EXPECT_EQ(watch.Text(), L"Out of memory.");
        EXPECT_TRUE(FormActiveWithButton1Focused("Form1 active with the focus on Button1"));
    });
    EXPECT_EQ(result, 0);
}

// The taskbar button belongs to the application window; whatever activates that window, the
// keyboard goes to the form. (Every way to restore it is tried end to end, where the window
// manager's minimise can be waited for: tests/windows/test_graylevel_wine.py.)
TEST_F(Win32DriverTest, ActivatingTheApplicationWindowActivatesTheFormWithTheFocusOnItsButton)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        ASSERT_TRUE(FormActiveWithButton1Focused("Form1 to be active with Button1 focused"));
        ::SetActiveWindow(application);
        EXPECT_TRUE(FormActiveWithButton1Focused("Form1 active again with Button1 focused"));
    });
    EXPECT_EQ(result, 0);
}

TEST_F(Win32DriverTest, ClosingTheApplicationWindowClosesTheForm)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        ::PostMessageW(application, WM_CLOSE, 0, 0);
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindowVisible(form); }, "Form1 to close"));
    });
    EXPECT_EQ(result, 0);
}

// The window manager's picture of the application window is the form it stands for: drawn
// whole, frame and controls included, within the size asked for and of the form's own shape.
// (Wine's dwmapi never asks for it; only Windows shows the picture.)
TEST_F(Win32DriverTest, TheFormsPictureFitsTheSizeAskedForKeepsItsShapeAndShowsItsContents)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        RECT frame{};
        ASSERT_TRUE(::GetWindowRect(form, &frame));
        POINT client{0, 0};
        ::ClientToScreen(form, &client);
        const int width = frame.right - frame.left;
        const int height = frame.bottom - frame.top;
        const Rgb background = FromColorRef(::GetSysColor(COLOR_BTNFACE));

        struct Case
        {
            int MaxWidth;
            int MaxHeight;
            int Width;
            int Height;
        };
        const Case cases[] = {
            {width, height, width, height}, // the real size
            {2000, 2000, width, height},    // never enlarged
            {200, 200, 200, 200 * height / width},
            {1000, 100, 100 * width / height, 100},
            {100, 1000, 100, 100 * height / width},
            {1, 1, 1, 1},
        };
        // Hidden as it is while the application is minimised, when the taskbar shows it most.
        for (const bool hidden : {false, true})
            for (const Case& test : cases) {
                SCOPED_TRACE(::testing::Message() << test.MaxWidth << " x " << test.MaxHeight
                                                  << (hidden ? ", hidden" : ", shown"));
                ::ShowWindow(form, hidden ? SW_HIDE : SW_SHOWNA);
                const TBitmapHandle picture =
                    RenderWindowPicture(form, test.MaxWidth, test.MaxHeight);
                DIBSECTION section{};
                ASSERT_EQ(::GetObjectW(picture.get(), sizeof(section), &section),
                          int{sizeof(section)});
                EXPECT_EQ(section.dsBm.bmWidth, test.Width);
                EXPECT_EQ(section.dsBm.bmHeight, test.Height);
                EXPECT_EQ(section.dsBm.bmBitsPixel, 32);

                const auto* pixels = static_cast<const std::uint32_t*>(section.dsBm.bmBits);
                const auto at = [&](int X, int Y) {
                    // Window coordinates of the form, scaled to the picture.
                    const int x = static_cast<int>(std::int64_t{X} * test.Width / width);
                    const int y = static_cast<int>(std::int64_t{Y} * test.Height / height);
                    return pixels[static_cast<std::size_t>(y) * test.Width + x];
                };
                const auto rgb = [](std::uint32_t Pixel) {
                    return Rgb{static_cast<std::uint8_t>(Pixel >> 16),
                               static_cast<std::uint8_t>(Pixel >> 8),
                               static_cast<std::uint8_t>(Pixel)};
                };
                EXPECT_EQ(at(0, 0) >> 24, 0xFFu) << "opaque";
                if (test.Width < 100)
                    continue;
                const int left = client.x - frame.left;
                const int top = client.y - frame.top;
                EXPECT_EQ(rgb(at(left + Background.x, top + Background.y)), background);
                EXPECT_NE(rgb(at(left + (Image1.left + Image1.right) / 2,
                                 top + (Image1.top + Image1.bottom) / 2)),
                          background)
                    << "the photograph";
                if (test.Width != width)
                    continue;
                // The button's face is the background's colour; its edge and caption are not.
                bool drawn = false;
                for (int y = Button1.top; y < Button1.bottom && !drawn; ++y)
                    for (int x = Button1.left; x < Button1.right && !drawn; ++x)
                        drawn = rgb(at(left + x, top + y)) != background;
                EXPECT_TRUE(drawn) << "Button1";
            }
        ::ShowWindow(form, SW_SHOW);
    });
    EXPECT_EQ(result, 0);
}

// Asked for the taskbar's thumbnail, the application window answers without a failure to report
// and gives back every GDI object it made for them. (Wine 8 counts no GDI objects: its
// GetGuiResources answers 0, so there only the answer is checked.)
TEST_F(Win32DriverTest, TheApplicationWindowAnswersThePreviewRequestsAndKeepsNoGdiObject)
{
    const MessageBoxWatch watch(nullptr, true);
    const int result = RunProgram([&] {
        HWND application = FindApplicationWindow();
        ASSERT_NE(FindForm1(), nullptr);
        const auto ask = [&] {
            ::SendMessageW(application, WM_DWMSENDICONICTHUMBNAIL, 0, MAKELPARAM(150, 200));
        };
        // The first round may leave the system's own lasting objects (a halftone palette).
        ask();
        const DWORD before = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
        for (int round = 0; round < 5; ++round)
            ask();
        EXPECT_EQ(::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS), before);
        EXPECT_EQ(watch.Boxes(), 0) << watch.Describe();
    });
    EXPECT_EQ(result, 0);
}

// dwmapi as Windows' window manager answers it, and user32's calls of Windows 10, every call the
// program makes recorded: the program reaches them through the driver's loading calls, which
// this puts in place for as long as it lives. Windows 10's invisible sizing borders and its
// snapped windows are as the test says.
class SystemCallsRecorder
{
public:
    SystemCallsRecorder() : FSaved(SystemLibraryCalls())
    {
        Calls.clear();
        Arranged = false;
        InvisibleBorders = {};
        SystemLibraryCalls().GetProcAddress = &FindRecording;
    }
    ~SystemCallsRecorder() { SystemLibraryCalls() = FSaved; }
    SystemCallsRecorder(const SystemCallsRecorder&) = delete;
    SystemCallsRecorder& operator=(const SystemCallsRecorder&) = delete;

    struct Call
    {
        std::string Name;
        HWND Window;
        DWORD Attribute = 0;
        BOOL Value = FALSE;
        bool Visible = false;
    };
    static inline std::vector<Call> Calls;
    // What IsWindowArranged answers for every window.
    static inline bool Arranged = false;
    // How far inside the window's rectangle DWMWA_EXTENDED_FRAME_BOUNDS puts its visible frame.
    static inline RECT InvisibleBorders{};

    static int Count(const char* Name)
    {
        int count = 0;
        for (const Call& call : Calls)
            count += call.Name == Name ? 1 : 0;
        return count;
    }

    // The last value the window's attribute was set to, or -1.
    static int AttributeOf(HWND Window, DWORD Attribute)
    {
        int value = -1;
        for (const Call& call : Calls)
            if (call.Name == "DwmSetWindowAttribute" && call.Window == Window &&
                call.Attribute == Attribute)
                value = call.Value;
        return value;
    }

private:
    static HRESULT WINAPI SetWindowAttribute(HWND Window, DWORD Attribute, LPCVOID Value,
                                             DWORD Size)
    {
        BOOL value = FALSE;
        if (Value != nullptr && Size == sizeof(BOOL))
            value = *static_cast<const BOOL*>(Value);
        Calls.push_back({"DwmSetWindowAttribute", Window, Attribute, value});
        return S_OK;
    }
    static HRESULT WINAPI GetWindowAttribute(HWND Window, DWORD Attribute, PVOID Value, DWORD Size)
    {
        RECT window{};
        if (Attribute != DWMWA_EXTENDED_FRAME_BOUNDS || Size != sizeof(RECT) ||
            !::GetWindowRect(Window, &window))
            return E_INVALIDARG;
        *static_cast<RECT*>(Value) = {
            window.left + InvisibleBorders.left, window.top + InvisibleBorders.top,
            window.right - InvisibleBorders.right, window.bottom - InvisibleBorders.bottom};
        return S_OK;
    }
    static BOOL WINAPI IsWindowArranged(HWND) { return Arranged ? TRUE : FALSE; }
    static BOOL WINAPI EnableNonClientDpiScaling(HWND Window)
    {
        Calls.push_back(
            {"EnableNonClientDpiScaling", Window, 0, FALSE, ::IsWindowVisible(Window) != FALSE});
        return TRUE;
    }
    static HRESULT WINAPI SetIconicThumbnail(HWND Window, HBITMAP, DWORD)
    {
        Calls.push_back({"DwmSetIconicThumbnail", Window});
        return S_OK;
    }
    static HRESULT WINAPI SetIconicLivePreviewBitmap(HWND Window, HBITMAP, POINT*, DWORD)
    {
        Calls.push_back({"DwmSetIconicLivePreviewBitmap", Window});
        return S_OK;
    }
    static HRESULT WINAPI InvalidateIconicBitmaps(HWND Window)
    {
        Calls.push_back({"DwmInvalidateIconicBitmaps", Window});
        return S_OK;
    }

    static FARPROC WINAPI FindRecording(HMODULE Module, LPCSTR Name)
    {
        // Through void*, as GetProcAddress itself hands any function out.
        const auto as = [](auto* Function) {
            return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(Function));
        };
        if (!IS_INTRESOURCE(Name)) {
            const std::string name = Name;
            if (name == "DwmSetWindowAttribute")
                return as(&SetWindowAttribute);
            if (name == "DwmSetIconicThumbnail")
                return as(&SetIconicThumbnail);
            if (name == "DwmSetIconicLivePreviewBitmap")
                return as(&SetIconicLivePreviewBitmap);
            if (name == "DwmInvalidateIconicBitmaps")
                return as(&InvalidateIconicBitmaps);
            if (name == "DwmGetWindowAttribute")
                return as(&GetWindowAttribute);
            if (name == "IsWindowArranged")
                return as(&IsWindowArranged);
            if (name == "EnableNonClientDpiScaling")
                return as(&EnableNonClientDpiScaling);
        }
        return ::GetProcAddress(Module, Name);
    }

    TSystemLibraryCalls FSaved;
};

BOOL CALLBACK TellOfNewColours(HWND Window, LPARAM)
{
    ::SendMessageW(Window, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

// Windows keeps the thumbnail and the Alt+Tab picture it was given until the program says they
// are out of date; each change of what they show says so, for the application window that
// carries them. The full-size peek picture is left to the window manager: none fits the
// application window's 0 x 0 client area.
TEST_F(Win32DriverTest, TheTaskbarsPicturesAreRenewedWheneverWhatTheyShowChanges)
{
    const SystemCallsRecorder dwm;
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(
            PumpUntil([] { return SystemCallsRecorder::Count("DwmSetWindowAttribute") > 0; },
                      "the pictures to be provided"));
        ::SendMessageW(application, WM_DWMSENDICONICTHUMBNAIL, 0, MAKELPARAM(150, 200));
        ::SendMessageW(application, WM_DWMSENDICONICLIVEPREVIEWBITMAP, 0, 0);
        EXPECT_EQ(SystemCallsRecorder::Count("DwmSetIconicThumbnail"), 1);
        EXPECT_EQ(SystemCallsRecorder::Count("DwmSetIconicLivePreviewBitmap"), 0);

        RECT frame{};
        ASSERT_TRUE(::GetWindowRect(form, &frame));
        struct Change
        {
            const char* Name;
            std::function<void()> Make;
            std::function<bool()> Done;
        };
        const Change changes[] = {
            {"a new picture", [&] { ::SendMessageW(FindChild(form, L"Button1"), BM_CLICK, 0, 0); },
             [] { return true; }},
            {"a resize",
             [&] {
                 ::SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left + 40,
                                frame.bottom - frame.top + 30,
                                SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
             },
             [] { return true; }},
            {"a move",
             [&] {
                 ::SetWindowPos(form, nullptr, frame.left + 25, frame.top + 15, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             },
             [] { return true; }},
            {"minimising", [&] { ::SendMessageW(form, WM_SYSCOMMAND, SC_MINIMIZE, 0); },
             [&] { return ::IsIconic(application) && !::IsWindowVisible(form); }},
            {"restoring", [&] { ::SendMessageW(application, WM_SYSCOMMAND, SC_RESTORE, 0); },
             [&] { return !::IsIconic(application) && ::IsWindowVisible(form); }},
            // As Windows tells every top-level window of a new colour scheme.
            {"a colour change",
             [&] { ::EnumThreadWindows(::GetCurrentThreadId(), &TellOfNewColours, 0); },
             [] { return true; }},
        };
        for (const Change& change : changes) {
            SCOPED_TRACE(change.Name);
            SystemCallsRecorder::Calls.clear();
            change.Make();
            EXPECT_TRUE(PumpUntil(
                [&] {
                    return change.Done() &&
                           SystemCallsRecorder::Count("DwmInvalidateIconicBitmaps") > 0;
                },
                change.Name));
            for (const SystemCallsRecorder::Call& call : SystemCallsRecorder::Calls)
                EXPECT_EQ(call.Window, application) << call.Name;
        }
    });
    EXPECT_EQ(result, 0);
}

// The application window's button shows the form through the thumbnail; peek, which would fade
// every window, the form included, and show the 0 x 0 window in their place, is switched off for
// it. Windows 7 forgets all of that while composition is off (its Basic theme), so it is said
// again when composition comes on.
TEST_F(Win32DriverTest, ThePreviewAttributesAreSetAgainWhenCompositionComesOnAndPeekIsOff)
{
    const SystemCallsRecorder recorder;
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        ASSERT_NE(FindForm1(), nullptr);
        ASSERT_TRUE(
            PumpUntil([] { return SystemCallsRecorder::Count("DwmSetWindowAttribute") > 0; },
                      "the pictures to be provided"));
        for (const bool compositionChanged : {false, true}) {
            SCOPED_TRACE(compositionChanged ? "after WM_DWMCOMPOSITIONCHANGED" : "at the start");
            if (compositionChanged) {
                SystemCallsRecorder::Calls.clear();
                ::SendMessageW(application, WM_DWMCOMPOSITIONCHANGED, 0, 0);
            }
            for (const DWORD attribute :
                 {DWMWA_FORCE_ICONIC_REPRESENTATION, DWMWA_HAS_ICONIC_BITMAP, DWMWA_DISALLOW_PEEK})
                EXPECT_EQ(SystemCallsRecorder::AttributeOf(application, attribute), TRUE)
                    << "attribute " << attribute;
        }
    });
    EXPECT_EQ(result, 0);
}

// Under per-monitor awareness v1 (Windows 10 1607) Windows scales the caption and borders only
// for a window that asks while it is being made; the frame the driver computes for a density
// is the scaled one.
TEST_F(Win32DriverTest, TheFormAsksForItsFrameToFollowTheDensityWhileItIsBeingMade)
{
    const SystemCallsRecorder recorder;
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        std::vector<SystemCallsRecorder::Call> asked;
        for (const SystemCallsRecorder::Call& call : SystemCallsRecorder::Calls)
            if (call.Name == "EnableNonClientDpiScaling")
                asked.push_back(call);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].Window, form);
        EXPECT_FALSE(asked[0].Visible) << "asked after the window was shown";
    });
    EXPECT_EQ(result, 0);
}

// The loader of a Windows 7 without its loader update, as far as the test case says, with every
// load recorded.
bool FlagKnown = true;
bool FlagRefused = false;
struct Load
{
    std::wstring Name;
    DWORD Flags;
};
std::vector<Load> Loads;

HMODULE WINAPI LoadRefusingTheFlag(LPCWSTR Name, HANDLE File, DWORD Flags)
{
    Loads.push_back({Name, Flags});
    if (FlagRefused && (Flags & LOAD_LIBRARY_SEARCH_SYSTEM32) != 0) {
        ::SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return ::LoadLibraryExW(Name, File, Flags);
}

FARPROC WINAPI FindHidingAddDllDirectory(HMODULE Module, LPCSTR Name)
{
    if (!FlagKnown && !IS_INTRESOURCE(Name) && std::string(Name) == "AddDllDirectory")
        return nullptr;
    return ::GetProcAddress(Module, Name);
}

// The system's DLLs come from the system folder on every Windows the program runs on. Windows 7
// without its loader update refuses the flag that says so: there Microsoft's test for the flag
// (AddDllDirectory missing) or the refusal itself (an invalid parameter) leads to the DLL's full
// path in the system folder.
TEST(Win32SystemLibraryTest, LoadsFromTheSystemFolderAlsoWhereTheSearchFlagIsUnknown)
{
    struct Case
    {
        const char* Name;
        bool FlagKnown;
        bool FlagRefused;
    };
    // Put back whichever way the test ends.
    struct CallsRestored
    {
        TSystemLibraryCalls Saved = SystemLibraryCalls();
        ~CallsRestored() { SystemLibraryCalls() = Saved; }
    } restored;
    SystemLibraryCalls().LoadLibraryExW = &LoadRefusingTheFlag;
    SystemLibraryCalls().GetProcAddress = &FindHidingAddDllDirectory;

    wchar_t folder[MAX_PATH] = {};
    const UINT length = ::GetSystemDirectoryW(folder, MAX_PATH);
    ASSERT_GT(length, 0u);
    const std::wstring fullPath = std::wstring(folder, length) + L"\\dwmapi.dll";

    const Case cases[] = {
        {"the flag known", true, false},
        {"AddDllDirectory missing", false, false},
        {"the flag refused", true, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        FlagKnown = test.FlagKnown;
        FlagRefused = test.FlagRefused;
        Loads.clear();
        {
            const TSystemLibrary library(L"dwmapi.dll");
            decltype(&::DwmIsCompositionEnabled) composition = nullptr;
            EXPECT_TRUE(library.Find(composition, "DwmIsCompositionEnabled"));
            ASSERT_FALSE(Loads.empty());
            const Load& last = Loads.back();
            if (test.FlagKnown && !test.FlagRefused) {
                EXPECT_EQ(last.Name, L"dwmapi.dll");
                EXPECT_EQ(last.Flags, DWORD{LOAD_LIBRARY_SEARCH_SYSTEM32});
            } else {
                EXPECT_EQ(last.Name, fullPath);
                EXPECT_EQ(last.Flags, DWORD{LOAD_WITH_ALTERED_SEARCH_PATH});
            }
            // Whichever way, the module is the system folder's.
            HMODULE module = nullptr;
            ASSERT_TRUE(::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                             reinterpret_cast<LPCWSTR>(composition), &module));
            wchar_t file[MAX_PATH] = {};
            ASSERT_GT(::GetModuleFileNameW(module, file, MAX_PATH), 0u);
            EXPECT_EQ(::lstrcmpiW(file, fullPath.c_str()), 0);
        }
    }
}

} // namespace

namespace {

// Windows 10 1703's message, which the headers declare only for programs that require it.
constexpr UINT WmGetDpiScaledSize = 0x02E4; // WM_GETDPISCALEDSIZE

// The stored rectangle scaled as the form scales its controls when "0" measures TextHeight.
RECT ScaledRect(const RECT& Stored, int TextHeight)
{
    return {::MulDiv(Stored.left, TextHeight, 13), ::MulDiv(Stored.top, TextHeight, 13),
            ::MulDiv(Stored.right, TextHeight, 13), ::MulDiv(Stored.bottom, TextHeight, 13)};
}

bool Contains(const RECT& Outer, const RECT& Inner)
{
    return Inner.left >= Outer.left && Inner.top >= Outer.top && Inner.right <= Outer.right &&
           Inner.bottom <= Outer.bottom;
}

// The height of "0" in the button's font, as a screen device context measures it.
int ZeroHeightInFontOf(HWND Button)
{
    HDC screen = ::GetDC(nullptr);
    HGDIOBJ old =
        ::SelectObject(screen, reinterpret_cast<HFONT>(::SendMessageW(Button, WM_GETFONT, 0, 0)));
    SIZE size{};
    ::GetTextExtentPoint32W(screen, L"0", 1, &size);
    ::SelectObject(screen, old);
    ::ReleaseDC(nullptr, screen);
    return size.cy;
}

// How much larger than its client area Windows makes the form's window at the density (Windows 10
// 1607's call, looked up as the program does). Wine answers by the same rule but keeps drawing
// the frame at one density, so there the client area comes out a little larger than on Windows.
SIZE FrameExtraAt(int PixelsPerInch)
{
    using TAdjust = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
    const auto adjust = reinterpret_cast<TAdjust>(reinterpret_cast<void*>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi")));
    RECT rect{};
    if (adjust == nullptr || !adjust(&rect, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, 0,
                                     static_cast<UINT>(PixelsPerInch)))
        ::AdjustWindowRectEx(&rect, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FALSE, 0);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// The rectangle moved as little as keeps it inside Area, which it fits in.
RECT MovedInto(const RECT& Area, const RECT& Rect)
{
    const LONG left =
        std::max(Area.left, std::min(Rect.left, Area.right - (Rect.right - Rect.left)));
    const LONG top = std::max(Area.top, std::min(Rect.top, Area.bottom - (Rect.bottom - Rect.top)));
    return {left, top, left + Rect.right - Rect.left, top + Rect.bottom - Rect.top};
}

// What Windows does when the form goes to a monitor of another density: asks the window for its
// size there, then tells it the density (wParam) with the rectangle to take (lParam).
::testing::AssertionResult MoveToDensity(HWND Form, int PixelsPerInch, RECT& Suggested)
{
    SIZE size{};
    if (!::SendMessageW(Form, WmGetDpiScaledSize, static_cast<WPARAM>(PixelsPerInch),
                        reinterpret_cast<LPARAM>(&size)))
        return ::testing::AssertionFailure() << "WM_GETDPISCALEDSIZE not answered";
    RECT frame{};
    ::GetWindowRect(Form, &frame);
    Suggested = {frame.left, frame.top, frame.left + size.cx, frame.top + size.cy};
    ::SendMessageW(Form, WM_DPICHANGED, MAKEWPARAM(PixelsPerInch, PixelsPerInch),
                   reinterpret_cast<LPARAM>(&Suggested));
    return ::testing::AssertionSuccess();
}

} // namespace

// Moved from monitor to monitor, the form lays itself out again each time from its stored
// values: the font from its stored height, the controls by the measured "0", the window to the
// rectangle Windows suggests from the form's own answer, the client size it had grown only where
// the controls would be cut off, moved as little as keeps it inside the work area and never
// larger than that: on a screen too small for the
// grown window (Windows takes no window larger than the monitor plus its frame) the window fills
// the work area and the far parts of the form are cut off. Back at 96 the controls are as
// stored, the window keeps the size it grew to, and a click still writes the exact file.
TEST_F(Win32DriverTest, MovedBetweenDensitiesTheFormLaysItselfOutFromItsStoredValuesEachTime)
{
    const std::vector<std::vector<int>> paths = {
        {144, 96},           {192, 96},           {240, 96}, {288, 96},
        {120, 240, 144, 96}, {288, 192, 288, 96}, {480, 96},
    };
    const int result = RunProgram([&] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        ASSERT_NE(button, nullptr);
        const auto photograph = [](int X, int Y) { return SourcePixel(X, Y); };
        for (const std::vector<int>& path : paths) {
            for (const int pixelsPerInch : path) {
                SCOPED_TRACE(::testing::Message()
                             << ::testing::PrintToString(path) << " at " << pixelsPerInch);
                RECT clientBefore{};
                ::GetClientRect(form, &clientBefore);
                RECT suggested{};
                ASSERT_TRUE(MoveToDensity(form, pixelsPerInch, suggested));
                RECT frame{};
                ::GetWindowRect(form, &frame);

                LOGFONTW font{};
                ASSERT_TRUE(
                    ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)),
                                 sizeof(font), &font));
                EXPECT_EQ(font.lfHeight, ::MulDiv(-11, pixelsPerInch, 96));
                const int textHeight = ZeroHeightInFontOf(button);
                const RECT button1 = ScaledRect(Button1, textHeight);
                const RECT image1 = ScaledRect(Image1, textHeight);
                EXPECT_EQ(ChildRect(button), button1);

                // Grown just enough: the window keeps the client size it had, or where that
                // would cut the controls off, takes their far edges plus the near margin,
                // framed at the density as Windows frames it there.
                const int margin = ::MulDiv(8, textHeight, 13);
                const SIZE extra = FrameExtraAt(pixelsPerInch);
                const SIZE needed{
                    std::max<LONG>(clientBefore.right, button1.right + margin) + extra.cx,
                    std::max<LONG>(clientBefore.bottom, image1.bottom + margin) + extra.cy};
                MONITORINFO monitor{};
                monitor.cbSize = sizeof(monitor);
                ASSERT_TRUE(::GetMonitorInfoW(::MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST),
                                              &monitor));
                const RECT work = monitor.rcWork;
                const bool fits =
                    needed.cx <= work.right - work.left && needed.cy <= work.bottom - work.top;
                RECT client{};
                ::GetClientRect(form, &client);
                if (fits) {
                    EXPECT_EQ(frame, MovedInto(work, suggested));
                    EXPECT_EQ(frame.right - frame.left, needed.cx);
                    EXPECT_EQ(frame.bottom - frame.top, needed.cy);
                    for (const RECT& control : {ScaledRect(ImageTemp, textHeight), image1, button1})
                        EXPECT_TRUE(Contains(client, control)) << control << " in " << client;
                } else {
                    EXPECT_TRUE(Contains(work, frame)) << frame << " in the work area " << work;
                    EXPECT_EQ(frame.right - frame.left,
                              std::min<LONG>(needed.cx, work.right - work.left))
                        << "the work area " << work;
                    EXPECT_EQ(frame.bottom - frame.top,
                              std::min<LONG>(needed.cy, work.bottom - work.top))
                        << "the work area " << work;
                }

                ::UpdateWindow(form);
                const RECT photographShown{image1.left, image1.top, image1.left + 100,
                                           image1.top + 100};
                if (fits || Contains(client, photographShown)) {
                    const ClientCapture shown(form);
                    EXPECT_EQ(shown.FirstDifference(image1.left, image1.top, 100, 100, photograph),
                              "")
                        << "the photograph at its natural size";
                }
            }
        }
        EXPECT_EQ(ChildRect(button), Button1);
        ::SendMessageW(button, BM_CLICK, 0, 0);
    });
    EXPECT_EQ(result, 0);

    using namespace TestSupport;
    const Bytes expected = MakeBmp({100, 100, 8, 256, [](int StoredRow, int Column) {
                                        return SourcePixel(Column, 99 - StoredRow).Blue;
                                    }});
    EXPECT_EQ(ReadFileBytes(FFolder.Path() / "Image_Test01.bmp"), expected);
}

namespace {

RECT WorkAreaOf(HWND Window)
{
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ::GetMonitorInfoW(::MonitorFromWindow(Window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcWork;
}

RECT Inflated(const RECT& Rect, const RECT& By)
{
    return {Rect.left - By.left, Rect.top - By.top, Rect.right + By.right, Rect.bottom + By.bottom};
}

// The density changes as Windows makes it for a window that is not in its normal state:
// WM_GETDPISCALEDSIZE is left to the system, and WM_DPICHANGED suggests the rectangle as the
// system has arranged it.
::testing::AssertionResult ChangeDensityTo(HWND Form, int PixelsPerInch, const RECT& Suggested)
{
    SIZE size{};
    if (::SendMessageW(Form, WmGetDpiScaledSize, static_cast<WPARAM>(PixelsPerInch),
                       reinterpret_cast<LPARAM>(&size)))
        return ::testing::AssertionFailure()
               << "WM_GETDPISCALEDSIZE answered with " << size.cx << " x " << size.cy;
    ::SendMessageW(Form, WM_DPICHANGED, MAKEWPARAM(PixelsPerInch, PixelsPerInch),
                   reinterpret_cast<LPARAM>(&Suggested));
    return ::testing::AssertionSuccess();
}

} // namespace

// A maximized window's rectangle reaches past the work area by its sizing borders, and a snapped
// one's past what is seen of it (Windows 10's invisible borders): after a density change both
// take the rectangle Windows suggests as it is, and stay as they were arranged. A window in its
// normal state is fitted to the work area by its visible frame, not by its rectangle.
TEST_F(Win32DriverTest,
       ADensityChangeKeepsAMaximizedOrSnappedWindowAndFitsANormalOneByItsVisibleFrame)
{
    const SystemCallsRecorder recorder;
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        const RECT work = WorkAreaOf(form);
        // A maximized window's borders past the screen's edges, and Windows 10's invisible
        // ones, no wider than Wine lets a window be (its largest is the screen and a frame).
        const RECT maximizedBorders{4, 4, 4, 4};
        const RECT invisible{5, 0, 5, 5};
        const auto fontHeight = [&] {
            LOGFONTW font{};
            ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(button, WM_GETFONT, 0, 0)),
                         sizeof(font), &font);
            return font.lfHeight;
        };

        {
            SCOPED_TRACE("maximized");
            ::ShowWindow(form, SW_MAXIMIZE);
            ASSERT_TRUE(PumpUntil([&] { return ::IsZoomed(form) != FALSE; }, "Form1 maximized"));
            const RECT suggested = Inflated(work, maximizedBorders);
            ASSERT_TRUE(ChangeDensityTo(form, 144, suggested));
            RECT frame{};
            ::GetWindowRect(form, &frame);
            EXPECT_EQ(frame, suggested);
            EXPECT_TRUE(::IsZoomed(form));
            EXPECT_EQ(fontHeight(), ::MulDiv(-11, 144, 96)) << "the controls laid out at 144 dpi";
            ASSERT_TRUE(ChangeDensityTo(form, 96, Inflated(work, maximizedBorders)));
            ::ShowWindow(form, SW_RESTORE);
            ASSERT_TRUE(PumpUntil([&] { return !::IsZoomed(form); }, "Form1 restored"));
        }
        {
            SCOPED_TRACE("snapped to the left half");
            SystemCallsRecorder::Arranged = true;
            const RECT suggested = Inflated(
                {work.left, work.top, work.left + (work.right - work.left) / 2, work.bottom},
                invisible);
            ASSERT_TRUE(ChangeDensityTo(form, 144, suggested));
            RECT frame{};
            ::GetWindowRect(form, &frame);
            EXPECT_EQ(frame, suggested);
            EXPECT_EQ(fontHeight(), ::MulDiv(-11, 144, 96)) << "the controls laid out at 144 dpi";
            SystemCallsRecorder::Arranged = false;
        }
        {
            SCOPED_TRACE("normal, its visible frame filling the work area");
            SystemCallsRecorder::InvisibleBorders = invisible;
            // Its rectangle reaches past the work area just by the invisible borders: it stays.
            const RECT filling = Inflated(work, invisible);
            ::SetWindowPos(form, nullptr, filling.left, filling.top, filling.right - filling.left,
                           filling.bottom - filling.top, SWP_NOZORDER | SWP_NOACTIVATE);
            RECT suggested{};
            ASSERT_TRUE(MoveToDensity(form, 96, suggested));
            RECT frame{};
            ::GetWindowRect(form, &frame);
            EXPECT_EQ(frame, filling);
            // Reaching further, it is brought back to where its visible frame fills the work
            // area.
            suggested = Inflated(filling, RECT{20, 20, 20, 20});
            ::SendMessageW(form, WM_DPICHANGED, MAKEWPARAM(96, 96),
                           reinterpret_cast<LPARAM>(&suggested));
            ::GetWindowRect(form, &frame);
            EXPECT_EQ(frame, filling);
        }
    });
    EXPECT_EQ(result, 0);
}

// The stored size is what the window opens with, not what it goes back to: a window the user
// made larger keeps its client size at another density, and back again, where the controls fit
// in it; where they would not, it grows just enough, and moves as little as keeps it inside the
// work area.
TEST_F(Win32DriverTest, ASizeTheUserGaveTheWindowSurvivesDensityChanges)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        RECT frame{};
        ::GetWindowRect(form, &frame);
        // As the user drags the window's corner.
        ::SetWindowPos(form, nullptr, 0, 0, frame.right - frame.left + 200,
                       frame.bottom - frame.top + 60, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        for (const int pixelsPerInch : {144, 96, 240, 96}) {
            SCOPED_TRACE(pixelsPerInch);
            RECT before{};
            ::GetClientRect(form, &before);
            RECT suggested{};
            ASSERT_TRUE(MoveToDensity(form, pixelsPerInch, suggested));
            const int textHeight = ZeroHeightInFontOf(button);
            const int margin = ::MulDiv(8, textHeight, 13);
            const RECT button1 = ScaledRect(Button1, textHeight);
            const RECT image1 = ScaledRect(Image1, textHeight);
            const SIZE extra = FrameExtraAt(pixelsPerInch);
            EXPECT_EQ(suggested.right - suggested.left,
                      std::max<LONG>(before.right, button1.right + margin) + extra.cx);
            EXPECT_EQ(suggested.bottom - suggested.top,
                      std::max<LONG>(before.bottom, image1.bottom + margin) + extra.cy);
            // Kept inside the work area, which it fits in on every display the tests use.
            const RECT work = WorkAreaOf(form);
            ASSERT_LE(suggested.right - suggested.left, work.right - work.left) << work;
            ASSERT_LE(suggested.bottom - suggested.top, work.bottom - work.top) << work;
            ::GetWindowRect(form, &frame);
            EXPECT_EQ(frame, MovedInto(work, suggested));
        }
    });
    EXPECT_EQ(result, 0);
}

// With the taskbar showing buttons where their windows are, the button sits on the monitor of
// the window it belongs to, the application window, which therefore goes with the form to
// whatever monitor the form reaches. Wine gives one monitor: the application window is put off
// every monitor first, as it would be on one the form has left.
TEST_F(Win32DriverTest, TheApplicationWindowFollowsTheFormToItsMonitor)
{
    const int result = RunProgram([] {
        HWND application = FindApplicationWindow();
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        // The form the taskbar button stands for is the one that was last active.
        ASSERT_TRUE(FormActiveWithButton1Focused("Form1 to be active with Button1 focused"));
        const struct
        {
            const char* Name;
            std::function<void()> Move;
        } moves[] = {
            {"a move",
             [&] {
                 ::SetWindowPos(form, nullptr, 40, 30, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
             }},
            {"a density change",
             [&] {
                 RECT suggested{};
                 ASSERT_TRUE(MoveToDensity(form, 144, suggested));
             }},
        };
        for (const auto& move : moves) {
            SCOPED_TRACE(move.Name);
            ::SetWindowPos(application, nullptr, -30000, -30000, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
            ASSERT_EQ(::MonitorFromWindow(application, MONITOR_DEFAULTTONULL), nullptr);
            move.Move();
            HMONITOR formMonitor = ::MonitorFromWindow(form, MONITOR_DEFAULTTONULL);
            ASSERT_NE(formMonitor, nullptr);
            EXPECT_EQ(::MonitorFromWindow(application, MONITOR_DEFAULTTONULL), formMonitor);
            RECT frame{};
            RECT owner{};
            ::GetWindowRect(form, &frame);
            ::GetWindowRect(application, &owner);
            EXPECT_TRUE(::PtInRect(&frame, POINT{owner.left, owner.top}))
                << "the application window at " << owner << ", the form at " << frame;
        }
    });
    EXPECT_EQ(result, 0);
}
