/*
 * Helpers for tests that look at the program's windows through Win32 calls. They find windows,
 * pump messages while waiting, copy a client area into memory as pixels, and log message boxes
 * through a CBT hook. Searching, pumping and hooking all act on the calling thread, so they must
 * be used on the thread that owns the windows. The comparison and output operators let GoogleTest
 * compare and print rectangles and colours.
 */
#include "Win32TestSupport.hpp"

#include "Win32Handles.hpp"
#include "support/BmpBytes.hpp"

#include <algorithm>
#include <cwchar>
#include <memory>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace {

// Long enough for Wine on a loaded machine; a passing wait takes a fraction of a second.
constexpr DWORD DeadlineMs = 30'000;

// Carries the search through EnumThreadWindows' single LPARAM. A null Title matches any title, and
// Found stays null when nothing matches.
struct FindRequest
{
    const wchar_t* ClassName;
    const wchar_t* Title;
    HWND Found = nullptr;
};

// Allocates nothing, so that nothing can throw through EnumThreadWindows' frames.
BOOL CALLBACK VisitThreadWindow(HWND Window, LPARAM Request) noexcept
{
    auto& request = *reinterpret_cast<FindRequest*>(Request);
    wchar_t className[64] = {};
    ::GetClassNameW(Window, className, 64);
    wchar_t title[256] = {};
    ::GetWindowTextW(Window, title, 256);
    // Hidden windows are passed over, so a window that exists but is not yet shown counts as not
    // found.
    if (::IsWindowVisible(Window) && std::wcscmp(className, request.ClassName) == 0 &&
        (request.Title == nullptr || std::wcscmp(title, request.Title) == 0)) {
        request.Found = Window;
        // FALSE ends the enumeration at the first match.
        return FALSE;
    }
    return TRUE;
}

} // namespace

::testing::AssertionResult PumpUntil(const std::function<bool()>& Condition, const char* What)
{
    const DWORD start = ::GetTickCount();
    // Checked before any pumping, so a condition that already holds handles no messages.
    while (!Condition()) {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const DWORD waited = ::GetTickCount() - start;
        // Must come before the wait, whose DeadlineMs - waited would wrap if waited were larger.
        // The wait lasts at most 50 ms, so a condition that no message announces is still looked
        // at again.
        if (waited >= DeadlineMs)
            return ::testing::AssertionFailure()
                   << "gave up after " << DeadlineMs / 1000 << " s waiting for " << What;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, std::min<DWORD>(DeadlineMs - waited, 50),
                                    QS_ALLINPUT);
        MSG message;
        // Empties the queue, because MsgWaitForMultipleObjects wakes for new input and not for
        // messages that were seen earlier and left there.
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    return ::testing::AssertionSuccess();
}

HWND FindThreadWindow(const wchar_t* ClassName, const wchar_t* Title)
{
    FindRequest request{ClassName, Title};
    ::EnumThreadWindows(::GetCurrentThreadId(), &VisitThreadWindow,
                        reinterpret_cast<LPARAM>(&request));
    return request.Found;
}

HWND FindForm1()
{
    return FindThreadWindow(L"TFormWindow", L"Form1");
}

HWND FindApplicationWindow()
{
    // Shown, with its taskbar button, once the main form has painted for the first time.
    HWND found = nullptr;
    // The condition stores the handle as it tests it. After a timeout the failure is recorded and
    // null is returned, so callers must allow for null.
    EXPECT_TRUE(PumpUntil([&] { return (found = FindThreadWindow(L"TApplication")) != nullptr; },
                          "the application window to be shown"));
    return found;
}

// Looks at direct children in Z order and returns the first with exactly this text, or null.
HWND FindChild(HWND Parent, const wchar_t* Text)
{
    for (HWND child = ::GetWindow(Parent, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        if (WindowText(child) == Text)
            return child;
    return nullptr;
}

std::wstring WindowText(HWND Window)
{
    // Text beyond 255 characters is cut; a failed call returns 0 and gives an empty string.
    wchar_t text[256] = {};
    const int length = ::GetWindowTextW(Window, text, 256);
    return {text, static_cast<std::size_t>(length)};
}

// Narrow text for failure messages; a null window is described as well, so a failed search can be
// printed.
std::string WindowDescription(HWND Window)
{
    if (Window == nullptr)
        return "none";
    char className[64] = {};
    ::GetClassNameA(Window, className, 64);
    char text[64] = {};
    ::GetWindowTextA(Window, text, 64);
    return std::string(className) + " \"" + text + '"';
}

// Defined in the global namespace, where RECT is, so that argument-dependent lookup finds it from
// GoogleTest's templates.
bool operator==(const RECT& A, const RECT& B)
{
    return ::EqualRect(&A, &B) != 0;
}

std::ostream& operator<<(std::ostream& Stream, const RECT& Rect)
{
    return Stream << '[' << Rect.left << ", " << Rect.top << ", " << Rect.right << ", "
                  << Rect.bottom << ']';
}

// The rectangle is mapped as two points from the screen to the parent's client area: with the
// parent's origin at (100, 120), a child at 110, 140, 185, 165 gives 10, 20, 85, 45.
RECT ChildRect(HWND Child)
{
    RECT rect{};
    ::GetWindowRect(Child, &rect);
    ::MapWindowPoints(nullptr, ::GetParent(Child), reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

std::ostream& operator<<(std::ostream& Stream, const Rgb& Color)
{
    return Stream << '(' << int{Color.Red} << ", " << int{Color.Green} << ", " << int{Color.Blue}
                  << ')';
}

// COLORREF keeps red in the lowest byte, the reverse of the captured pixels: 0x003C40E0 is red E0,
// green 40, blue 3C.
Rgb FromColorRef(COLORREF Color)
{
    return {GetRValue(Color), GetGValue(Color), GetBValue(Color)};
}

// Has the window draw itself into a memory bitmap by WM_PRINTCLIENT, so the result does not depend
// on what covers it on the screen.
ClientCapture::ClientCapture(HWND Window)
{
    RECT client{};
    ::GetClientRect(Window, &client);
    FWidth = client.right;
    FHeight = client.bottom;

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = FWidth;
    info.bmiHeader.biHeight = -FHeight; // rows top first
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row needs no padding, so the pixels can be copied below as one block.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    const TBitmapHandle bitmap(
        ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    struct DeviceContextRelease
    {
        void operator()(HDC DC) const noexcept { ::DeleteDC(DC); }
    };
    // Declared after the bitmap, so the device context is deleted first.
    const std::unique_ptr<std::remove_pointer_t<HDC>, DeviceContextRelease> dc(
        ::CreateCompatibleDC(nullptr));
    if (!bitmap || !dc || bits == nullptr)
        throw std::runtime_error("no memory device context for the capture");
    {
        // GDI may batch its drawing; GdiFlush completes it before the bits are read directly.
        const TSelection selected(dc.get(), bitmap.get());
        ::SendMessageW(Window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
        ::GdiFlush();
    }
    const auto* pixels = static_cast<const std::uint32_t*>(bits);
    // The bits belong to the bitmap and go with it when the constructor ends, hence the copy.
    FPixels.assign(pixels, pixels + std::size_t(FWidth) * FHeight);
}

Rgb ClientCapture::At(int X, int Y) const
{
    // Without this check an X equal to the width would quietly read the first pixel of the next
    // row.
    if (X < 0 || Y < 0 || X >= FWidth || Y >= FHeight)
        throw std::out_of_range("outside the captured client area");
    const std::uint32_t value = FPixels[std::size_t(Y) * FWidth + X];
    // Blue is the lowest byte: 0x00E0403C gives E0, 40, 3C.
    return {static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

// Compares row by row and returns an empty string when the block agrees. Expected receives
// coordinates within the block, so its (0, 0) is (Left, Top) in the capture, and the message uses
// the same two sets.
std::string ClientCapture::FirstDifference(int Left, int Top, int Width, int Height,
                                           const std::function<Rgb(int X, int Y)>& Expected) const
{
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            if (const Rgb actual = At(Left + x, Top + y), expected = Expected(x, y);
                actual != expected) {
                std::ostringstream text;
                text << "pixel (" << x << ", " << y << ") of the block at (" << Left << ", " << Top
                     << ") is " << actual << ", expected " << expected;
                return text.str();
            }
    return {};
}

Rgb SourcePixel(int X, int Y)
{
    using namespace TestSupport;
    // Loaded on the first call and kept for the later ones.
    static const Bytes file = SourcePictureBytes();
    const int height = I32At(file, BmpOffset::biHeight);
    const std::size_t stride = Stride(I32At(file, BmpOffset::biWidth), 24);
    // The file stores its bottom row first: with a height of 10, Y = 0 is stored row 9. Within a
    // pixel the order is blue, green, red, so the channels are read backwards below.
    const std::size_t at = U32At(file, BmpOffset::bfOffBits) +
                           std::size_t(height - 1 - Y) * stride + std::size_t(X) * 3;
    return {file.at(at + 2), file.at(at + 1), file.at(at)};
}

namespace {

// A thread's hook procedure has no place for its own data.
MessageBoxWatch* watching = nullptr;

bool IsMessageBox(HWND Window)
{
    wchar_t className[16] = {};
    ::GetClassNameW(Window, className, 16);
    // This is the class of the system's standard dialogs, so other dialogs of that class match as
    // well as message boxes.
    return std::wcscmp(className, L"#32770") == 0;
}

} // namespace

// There is one watching pointer, so no two watches may be alive at once. It is set after the hook
// is in place, so a constructor that throws leaves it as it was.
MessageBoxWatch::MessageBoxWatch(HWND Other, bool Answer) : FOther(Other), FAnswer(Answer)
{
    FHook = ::SetWindowsHookExW(WH_CBT, &MessageBoxWatch::Hook, nullptr, ::GetCurrentThreadId());
    if (FHook == nullptr)
        throw std::runtime_error("no CBT hook");
    watching = this;
}

MessageBoxWatch::~MessageBoxWatch()
{
    // Cleared before the hook is removed, so a late call finds no watch and passes straight on.
    watching = nullptr;
    ::UnhookWindowsHookEx(FHook);
}

LRESULT CALLBACK MessageBoxWatch::Hook(int Code, WPARAM WParam, LPARAM LParam) noexcept
{
    auto* window = reinterpret_cast<HWND>(WParam);
    // WParam is a window handle for these codes but not for all CBT codes, so Code is tested
    // before the class name is asked for. During creation the owner is taken from the creation
    // data; for the later codes the window itself can be asked.
    if (watching != nullptr && Code == HCBT_CREATEWND && IsMessageBox(window))
        watching->Record(Code, window,
                         reinterpret_cast<const CBT_CREATEWNDW*>(LParam)->lpcs->hwndParent);
    else if (watching != nullptr && (Code == HCBT_ACTIVATE || Code == HCBT_DESTROYWND) &&
             IsMessageBox(window))
        watching->Record(Code, window, ::GetWindow(window, GW_OWNER));
    // The result must be passed on: a nonzero value would forbid the creation, activation or
    // destruction.
    return ::CallNextHookEx(nullptr, Code, WParam, LParam);
}

void MessageBoxWatch::Record(int Code, HWND Box, HWND Owner) noexcept
{
    // Enabled states are taken now, because they change as the box opens and closes. The array is
    // fixed, so nothing is allocated inside the hook; once it is full, further steps are dropped
    // while FBoxes still counts.
    if (FStepCount < static_cast<int>(std::size(FSteps)))
        FSteps[FStepCount++] = {Code, Box, Owner, Owner != nullptr && ::IsWindowEnabled(Owner),
                                FOther != nullptr && ::IsWindowEnabled(FOther)};
    if (Code == HCBT_CREATEWND)
        ++FBoxes;
    // At creation the box has no child controls yet; by activation its text can be read.
    if (Code == HCBT_ACTIVATE) {
        ::GetWindowTextW(::GetDlgItem(Box, 0xFFFF), FText, static_cast<int>(std::size(FText)));
        // Posted, not sent, so that the box finishes activating and its own message loop then
        // handles the OK.
        if (FAnswer)
            ::PostMessageW(Box, WM_COMMAND, IDOK, 0);
    }
}

// Returns the earliest step with this code, or null. The pointer leads into the watch and is valid
// as long as the watch lives.
const MessageBoxWatch::Step* MessageBoxWatch::Find(int Code) const
{
    for (int i = 0; i < FStepCount; ++i)
        if (FSteps[i].Code == Code)
            return &FSteps[i];
    return nullptr;
}

std::string MessageBoxWatch::Describe() const
{
    std::ostringstream text;
    for (int i = 0; i < FStepCount; ++i) {
        // A null owner or other window was recorded as not enabled, so it reads as disabled here.
        const Step& step = FSteps[i];
        text << (step.Code == HCBT_CREATEWND  ? "CREATEWND"
                 : step.Code == HCBT_ACTIVATE ? "ACTIVATE"
                                              : "DESTROYWND")
             << " owner " << (step.OwnerEnabled ? "enabled" : "disabled") << ", other "
             << (step.OtherEnabled ? "enabled" : "disabled") << "; ";
    }
    return text.str();
}
