#include "ProgramRun.hpp"
#include "Win32Driver.hpp"
#include "Win32TestSupport.hpp"
#include "support/TempDirectory.hpp"

#include <windows.h>

#include <uxtheme.h>

#include <gtest/gtest.h>

#include <array>
#include <iterator>

namespace {

// A client point of the form no control covers, and a point of Button1's face that neither its
// caption nor its focus rectangle covers.
constexpr POINT Background{400, 400};
constexpr POINT ButtonFace{8, 12};

// What the window shows on the screen at a client point, as read back from its device context:
// what it last painted, not what it would paint now.
Rgb Shown(HWND Window, POINT Point)
{
    HDC dc = ::GetDC(Window);
    const COLORREF color = ::GetPixel(dc, Point.x, Point.y);
    ::ReleaseDC(Window, dc);
    return FromColorRef(color);
}

// Paints Color over the whole client area behind the window's back, as a stale picture the
// window knows nothing of.
void Smear(HWND Window, COLORREF Color)
{
    HDC dc = ::GetDC(Window);
    RECT client{};
    ::GetClientRect(Window, &client);
    HBRUSH brush = ::CreateSolidBrush(Color);
    ::FillRect(dc, &client, brush);
    ::DeleteObject(brush);
    ::ReleaseDC(Window, dc);
}

// The system colours of a high-contrast black scheme for as long as it lives, then the ones
// before it; SetSysColors tells every top-level window each time.
class HighContrastColours
{
public:
    HighContrastColours()
    {
        for (std::size_t i = 0; i < Elements.size(); ++i)
            FBefore[i] = ::GetSysColor(Elements[i]);
        FApplied =
            ::SetSysColors(static_cast<int>(Elements.size()), Elements.data(), Scheme.data()) != 0;
    }
    ~HighContrastColours()
    {
        if (FApplied)
            ::SetSysColors(static_cast<int>(Elements.size()), Elements.data(), FBefore.data());
    }
    HighContrastColours(const HighContrastColours&) = delete;
    HighContrastColours& operator=(const HighContrastColours&) = delete;

    bool Applied() const { return FApplied; }

private:
    static constexpr std::array<int, 6> Elements{COLOR_BTNFACE,  COLOR_BTNTEXT, COLOR_3DHILIGHT,
                                                 COLOR_3DSHADOW, COLOR_WINDOW,  COLOR_WINDOWTEXT};
    static constexpr std::array<COLORREF, 6> Scheme{RGB(0, 0, 0),       RGB(255, 255, 255),
                                                    RGB(255, 255, 255), RGB(255, 255, 255),
                                                    RGB(0, 0, 0),       RGB(255, 255, 255)};
    std::array<COLORREF, 6> FBefore{};
    bool FApplied = false;
};

// Counts the messages of one kind sent to one window of this thread.
class SentMessageCount
{
public:
    SentMessageCount(HWND Window, UINT Message)
    {
        FWindow = Window;
        FMessage = Message;
        FCount = 0;
        FHook = ::SetWindowsHookExW(WH_CALLWNDPROC, &Hook, nullptr, ::GetCurrentThreadId());
    }
    ~SentMessageCount() { ::UnhookWindowsHookEx(FHook); }
    SentMessageCount(const SentMessageCount&) = delete;
    SentMessageCount& operator=(const SentMessageCount&) = delete;

    bool Hooked() const { return FHook != nullptr; }
    int Count() const { return FCount; }

private:
    static LRESULT CALLBACK Hook(int Code, WPARAM WParam, LPARAM LParam) noexcept
    {
        const auto* sent = reinterpret_cast<const CWPSTRUCT*>(LParam);
        if (Code == HC_ACTION && sent->hwnd == FWindow && sent->message == FMessage)
            ++FCount;
        return ::CallNextHookEx(nullptr, Code, WParam, LParam);
    }

    // A hook procedure has no argument of its own to carry them.
    static inline HWND FWindow = nullptr;
    static inline UINT FMessage = 0;
    static inline int FCount = 0;
    HHOOK FHook = nullptr;
};

class Win32ColourChangeTest : public ::testing::Test
{
protected:
    TWin32Session FSession;
    TestSupport::TempDirectory FFolder;
};

} // namespace

// Where the system reports high contrast, its scheme is the user's and stays; elsewhere (Wine
// never reports it) the test sets such a scheme itself, as switching high contrast on does.
TEST_F(Win32ColourChangeTest, NewSystemColoursReachTheButtonAndTheFormRepaintsInThem)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        ASSERT_NE(button, nullptr);
        const auto face = [] { return FromColorRef(::GetSysColor(COLOR_BTNFACE)); };
        ASSERT_TRUE(
            PumpUntil([&] { return Shown(form, Background) == face(); }, "the form's first paint"));

        HIGHCONTRASTW highContrast{};
        highContrast.cbSize = sizeof(highContrast);
        ASSERT_TRUE(
            ::SystemParametersInfoW(SPI_GETHIGHCONTRAST, sizeof(highContrast), &highContrast, 0));
        if ((highContrast.dwFlags & HCF_HIGHCONTRASTON) != 0) {
            EXPECT_EQ(Shown(form, Background), face()) << "the high-contrast scheme's face";
            return;
        }

        const Rgb before = face();
        constexpr COLORREF stale = RGB(255, 0, 255);
        Smear(button, stale);
        const SentMessageCount toButton(button, WM_SYSCOLORCHANGE);
        ASSERT_TRUE(toButton.Hooked());
        const HighContrastColours scheme;
        ASSERT_TRUE(scheme.Applied());
        const Rgb black{0, 0, 0};
        ASSERT_EQ(face(), black);
        ASSERT_NE(before, black) << "a scheme that changes nothing would prove nothing";

        EXPECT_EQ(toButton.Count(), 1) << "the form passes the change on to its button once";
        EXPECT_TRUE(PumpUntil([&] { return Shown(form, Background) == black; },
                              "the form's background in the new face colour"));
        EXPECT_TRUE(PumpUntil([&] { return Shown(button, ButtonFace) != FromColorRef(stale); },
                              "Button1 painted again"));
        // A themed button is drawn from its theme, which the system colours leave alone; with
        // high contrast on, Windows draws it unthemed, in the scheme's colours.
        if (::GetWindowTheme(button) == nullptr) {
            EXPECT_EQ(Shown(button, ButtonFace), black) << "Button1's face in the new colour";
        }
        const ClientCapture painted(form);
        EXPECT_EQ(painted.At(Background.x, Background.y), black);
    });
    EXPECT_EQ(result, 0);
}

// A change of colours the system announces without repainting anything itself (a theme, high
// contrast switched, or colours set by whatever sends the message) still repaints the form and
// its button: a stale picture over both goes.
TEST_F(Win32ColourChangeTest, EachColourChangeMessageRepaintsTheFormAndItsButton)
{
    struct Case
    {
        const char* Name;
        UINT Message;
        WPARAM WParam;
    };
    const Case cases[] = {
        {"WM_SYSCOLORCHANGE", WM_SYSCOLORCHANGE, 0},
        {"WM_THEMECHANGED", WM_THEMECHANGED, 0},
        {"WM_SETTINGCHANGE for high contrast", WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST},
    };
    const int result = RunProgram([&] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        ASSERT_NE(button, nullptr);
        const Rgb face = FromColorRef(::GetSysColor(COLOR_BTNFACE));
        ASSERT_TRUE(
            PumpUntil([&] { return Shown(form, Background) == face; }, "the form's first paint"));
        constexpr COLORREF stale = RGB(255, 0, 255);
        for (const Case& row : cases) {
            SCOPED_TRACE(row.Name);
            Smear(form, stale);
            Smear(button, stale);
            ASSERT_EQ(Shown(form, Background), FromColorRef(stale));
            ASSERT_EQ(Shown(button, ButtonFace), FromColorRef(stale));
            ::SendMessageW(form, row.Message, row.WParam, 0);
            EXPECT_TRUE(PumpUntil([&] { return Shown(form, Background) == face; },
                                  "the form's background painted again"));
            EXPECT_TRUE(PumpUntil([&] { return Shown(button, ButtonFace) != FromColorRef(stale); },
                                  "Button1 painted again"));
        }
    });
    EXPECT_EQ(result, 0);
}
