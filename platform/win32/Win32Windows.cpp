#include "Win32Windows.hpp"

#include "Win32Accessibility.hpp"
#include "Win32Handles.hpp"
#include "Win32LayerBridge.hpp"
#include "Win32SystemLibrary.hpp"

#include <dwmapi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr wchar_t FormWindowClass[] = L"TFormWindow";
constexpr DWORD FormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;

RECT ToRECT(const TNativeRect& Rect)
{
    const auto clamp = [](std::int64_t Value) {
        return static_cast<LONG>(std::clamp<std::int64_t>(Value, INT_MIN, INT_MAX));
    };
    return {Rect.Left, Rect.Top, clamp(Rect.Right()), clamp(Rect.Bottom())};
}

TNativeRect FromRECT(const RECT& Rect)
{
    return {Rect.left, Rect.top, Rect.right - Rect.left, Rect.bottom - Rect.top};
}

// The calls that know monitors of different densities came with Windows 8.1 and 10 1607; the
// program still starts on Windows 7, so they are looked up, not imported.
using TGetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using TAdjustWindowRectExForDpi = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
using TEnableNonClientDpiScaling = BOOL(WINAPI*)(HWND);
using TIsWindowArranged = BOOL(WINAPI*)(HWND);
constexpr int EffectiveDpi = 0; // MDT_EFFECTIVE_DPI
// Sent from Windows 10 1703 on, which the headers declare only for programs that require it.
constexpr UINT WmGetDpiScaledSize = 0x02E4; // WM_GETDPISCALEDSIZE

int SystemPixelsPerInch()
{
    const TScreenDC screen;
    return ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
}

int PixelsPerInchOf(HMONITOR Monitor)
{
    static const TSystemLibrary shellScaling(L"shcore.dll");
    TGetDpiForMonitor getDpiForMonitor = nullptr;
    UINT x = 0;
    UINT y = 0;
    if (Monitor != nullptr && shellScaling.Find(getDpiForMonitor, "GetDpiForMonitor") &&
        SUCCEEDED(getDpiForMonitor(Monitor, EffectiveDpi, &x, &y)) && y > 0)
        return static_cast<int>(y);
    return SystemPixelsPerInch();
}

// How much wider and taller the window is than its client area at the density.
TNativeSize FrameExtraAt(int PixelsPerInch)
{
    RECT rect{0, 0, 0, 0};
    TAdjustWindowRectExForDpi adjustForDpi = nullptr;
    if (HMODULE user = ::GetModuleHandleW(L"user32.dll"))
        adjustForDpi = reinterpret_cast<TAdjustWindowRectExForDpi>(
            reinterpret_cast<void*>(::GetProcAddress(user, "AdjustWindowRectExForDpi")));
    if (adjustForDpi == nullptr ||
        !adjustForDpi(&rect, FormStyle, FALSE, 0, static_cast<UINT>(PixelsPerInch)))
        ::AdjustWindowRectEx(&rect, FormStyle, FALSE, 0);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

const TSystemLibrary& UserLibrary()
{
    static const TSystemLibrary user(L"user32.dll");
    return user;
}

// Per-monitor awareness v1 (Windows 10 1607) leaves the caption and borders at the system's
// density unless the window asks for them to follow its monitor's while it is being made; v2
// does so by itself and takes the call as a no-op. Only then is the frame the one
// AdjustWindowRectExForDpi computes for the density.
void EnableFrameScaling(HWND Window) noexcept
{
    TEnableNonClientDpiScaling enableNonClientDpiScaling = nullptr;
    if (UserLibrary().Find(enableNonClientDpiScaling, "EnableNonClientDpiScaling"))
        enableNonClientDpiScaling(Window);
}

// Snapped to a side or a corner: Windows keeps the window's normal place for when it is taken
// out of the arrangement, and the arrangement is the system's to size (Windows 10 and later).
bool IsArranged(HWND Window) noexcept
{
    TIsWindowArranged isWindowArranged = nullptr;
    return UserLibrary().Find(isWindowArranged, "IsWindowArranged") &&
           isWindowArranged(Window) != FALSE;
}

// How far the window's rectangle reaches past what is seen of it: with composition on, the
// sizing borders are invisible but still part of the rectangle (Windows 10 and later), so the
// window is fitted to the work area by its visible frame.
struct TFrameInsets
{
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

TFrameInsets InvisibleBordersOf(HWND Window, const RECT& WindowRect)
{
    static const TSystemLibrary dwm(L"dwmapi.dll");
    decltype(&::DwmGetWindowAttribute) getWindowAttribute = nullptr;
    RECT visible{};
    // Refused without composition: then nothing of the rectangle is invisible.
    if (!dwm.Find(getWindowAttribute, "DwmGetWindowAttribute") ||
        FAILED(getWindowAttribute(Window, DWMWA_EXTENDED_FRAME_BOUNDS, &visible, sizeof(visible))))
        return {};
    const TFrameInsets insets{visible.left - WindowRect.left, visible.top - WindowRect.top,
                              WindowRect.right - visible.right, WindowRect.bottom - visible.bottom};
    const bool inside = insets.Left >= 0 && insets.Top >= 0 && insets.Right >= 0 &&
                        insets.Bottom >= 0 &&
                        insets.Left + insets.Right < WindowRect.right - WindowRect.left &&
                        insets.Top + insets.Bottom < WindowRect.bottom - WindowRect.top;
    return inside ? insets : TFrameInsets{};
}

TNativeRect WorkAreaOf(HMONITOR Monitor)
{
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (Monitor == nullptr || !::GetMonitorInfoW(Monitor, &info))
        return {};
    return {info.rcWork.left, info.rcWork.top, info.rcWork.right - info.rcWork.left,
            info.rcWork.bottom - info.rcWork.top};
}

// The stored frame, grown where its client area would cut the controls off, and then moved
// only as far as keeps the grown window inside the monitor's work area.
TNativeRect FittedFrame(const TNativeRect& Frame, const TNativeSize& ClientAtLeast,
                        HMONITOR Monitor)
{
    const TNativeRect work = WorkAreaOf(Monitor);
    const TNativeSize size =
        NativeFitFrame({{Frame.Width, Frame.Height}, ClientAtLeast},
                       FrameExtraAt(PixelsPerInchOf(Monitor)), {work.Width, work.Height});
    return NativePlaceGrownFrame(Frame, size, work);
}

// The device context's state comes back as it was, clipping included.
class TSavedDC
{
public:
    explicit TSavedDC(HDC DC) : FDC(DC), FSaved(::SaveDC(DC)) {}
    ~TSavedDC()
    {
        if (FSaved != 0)
            ::RestoreDC(FDC, FSaved);
    }
    TSavedDC(const TSavedDC&) = delete;
    TSavedDC& operator=(const TSavedDC&) = delete;

private:
    HDC FDC;
    int FSaved;
};

class TWin32Canvas final : public TNativeCanvas
{
public:
    explicit TWin32Canvas(HDC DC) : FDC(DC) {}

    void FillRect(const TNativeRect& Rect, TNativeColor Color) override
    {
        const TBrushHandle brush(::CreateSolidBrush(RGB(Color.Red, Color.Green, Color.Blue)));
        if (!brush)
            RaiseOutOfResources();
        const RECT rect = ToRECT(Rect);
        ::FillRect(FDC, &rect, brush.get());
    }

    void DrawImage(int X, int Y, const TNativeImage& Image, const TNativeRect& Clip) override
    {
        struct
        {
            BITMAPINFOHEADER Header;
            RGBQUAD Colors[256];
        } info{};
        info.Header.biSize = sizeof(BITMAPINFOHEADER);
        info.Header.biWidth = Image.Width;
        info.Header.biHeight = Image.Height; // positive: rows bottom first, as given
        info.Header.biPlanes = 1;
        info.Header.biBitCount = static_cast<WORD>(Image.BitCount);
        info.Header.biCompression = BI_RGB;
        if (Image.BitCount == 8) {
            info.Header.biClrUsed = 256;
            for (std::size_t i = 0; i < Image.Palette.size(); ++i)
                info.Colors[i] = {Image.Palette[i].Blue, Image.Palette[i].Green,
                                  Image.Palette[i].Red, 0};
        }

        const TSavedDC saved(FDC);
        const RECT clip = ToRECT(Clip);
        ::IntersectClipRect(FDC, clip.left, clip.top, clip.right, clip.bottom);
        // The window system pads rows to whole 32-bit words, as Image.Stride does.
        ::SetDIBitsToDevice(FDC, X, Y, static_cast<DWORD>(Image.Width),
                            static_cast<DWORD>(Image.Height), 0, 0, 0,
                            static_cast<UINT>(Image.Height), Image.Rows.data(),
                            reinterpret_cast<const BITMAPINFO*>(&info), DIB_RGB_COLORS);
    }

private:
    HDC FDC;
};

// A GDI icon from the layer's 32 x 32 RGBA pixels: colour with alpha, and the mask that
// systems without alpha use (a set bit lets the background through).
TIconHandle IconFromRgba(TNativeIconPixels Rgba)
{
    constexpr int side = NativeIconSide;
    std::vector<std::uint8_t> bgra(Rgba.size());
    std::array<std::uint8_t, side * side / 8> mask{};
    for (std::size_t i = 0; i < std::size_t{side} * side; ++i) {
        bgra[i * 4 + 0] = Rgba[i * 4 + 2];
        bgra[i * 4 + 1] = Rgba[i * 4 + 1];
        bgra[i * 4 + 2] = Rgba[i * 4 + 0];
        bgra[i * 4 + 3] = Rgba[i * 4 + 3];
        if (Rgba[i * 4 + 3] == 0)
            mask[i / 8] |= static_cast<std::uint8_t>(0x80 >> (i % 8));
    }
    const TBitmapHandle color(::CreateBitmap(side, side, 1, 32, bgra.data()));
    const TBitmapHandle monochrome(::CreateBitmap(side, side, 1, 1, mask.data()));
    if (!color || !monochrome)
        RaiseOutOfResources();
    ICONINFO description{};
    description.fIcon = TRUE;
    description.hbmMask = monochrome.get();
    description.hbmColor = color.get();
    // The icon keeps copies of both bitmaps.
    TIconHandle icon(::CreateIconIndirect(&description));
    if (!icon)
        RaiseLastWin32Error();
    return icon;
}

class TWin32Button final : public TNativeButton
{
public:
    TWin32Button(HINSTANCE Instance, HWND Parent, int Id, TNativeButtonEvents& Events)
        : FEvents(Events)
    {
        FWindow = ::CreateWindowExW(
            0, L"BUTTON", L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, 0, 0, 0,
            Parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(Id)), Instance, nullptr);
        if (FWindow == nullptr)
            RaiseLastWin32Error();
        ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        FButtonProc = reinterpret_cast<WNDPROC>(::SetWindowLongPtrW(
            FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&TWin32Button::WindowProc)));
    }

    ~TWin32Button() override
    {
        // The parent's destruction takes its children along; the handle may be gone already.
        if (::IsWindow(FWindow) && Owns(FWindow)) {
            ::SetWindowLongPtrW(FWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FButtonProc));
            ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
            ::DestroyWindow(FWindow);
        }
    }

    TWin32Button(const TWin32Button&) = delete;
    TWin32Button& operator=(const TWin32Button&) = delete;

    void SetBounds(const TNativeRect& Bounds) override
    {
        ::MoveWindow(FWindow, Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height, TRUE);
    }

    void SetCaption(const std::string& Caption) override
    {
        if (!::SetWindowTextW(FWindow, WideFromUtf8(Caption).c_str()))
            RaiseLastWin32Error();
    }

    void SetFont(const TNativeFont& Font) override
    {
        TFontHandle font = CreateNativeFont(Font);
        ::SendMessageW(FWindow, WM_SETFONT, reinterpret_cast<WPARAM>(font.get()), TRUE);
        // The button no longer draws with the old font, which can go now.
        FFont = std::move(font);
    }

    void SetFocus() override { ::SetFocus(FWindow); }

    // For the parent's WM_COMMAND: the button behind a child window, if it is one of ours.
    static TWin32Button* FromWindow(HWND Window)
    {
        if (Window == nullptr || !Owns(Window))
            return nullptr;
        return reinterpret_cast<TWin32Button*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
    }

    void Clicked() noexcept { FEvents.NativeClicked(); }

private:
    static bool Owns(HWND Window)
    {
        return ::GetWindowLongPtrW(Window, GWLP_WNDPROC) ==
               reinterpret_cast<LONG_PTR>(&TWin32Button::WindowProc);
    }

    // A plain window has no dialog manager to turn Enter into a click of the focused button;
    // the button does it itself, on the key going down, as the dialog manager would.
    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        auto* button = reinterpret_cast<TWin32Button*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (Message == WM_KEYDOWN && WParam == VK_RETURN && ::IsWindowEnabled(Window)) {
            button->Clicked();
            return 0;
        }
        // Enter's character would otherwise reach the button as a beep.
        if (Message == WM_CHAR && WParam == L'\r')
            return 0;
        return ::CallWindowProcW(button->FButtonProc, Window, Message, WParam, LParam);
    }

    TNativeButtonEvents& FEvents;
    HWND FWindow = nullptr;
    WNDPROC FButtonProc = nullptr;
    TFontHandle FFont;
};

class TWin32Form final : public TNativeForm
{
public:
    TWin32Form(HINSTANCE Instance, HWND ApplicationWindow, TNativeFormEvents& Events,
               const TNativeFormStart& Start)
        : FInstance(Instance), FApplicationWindow(ApplicationWindow), FEvents(Events),
          FAccessibility(Events)
    {
        if (Start.Icon)
            FIcon = IconFromRgba(*Start.Icon);
        // Made with its caption, place and icon (WM_NCCREATE), not given them one by one after.
        const RECT stored = ToRECT(Start.Frame);
        const TNativeRect frame = FittedFrame(Start.Frame, Start.ClientAtLeast,
                                              ::MonitorFromRect(&stored, MONITOR_DEFAULTTONEAREST));
        FWindow = ::CreateWindowExW(0, FormWindowClass, WideFromUtf8(Start.Caption).c_str(),
                                    FormStyle, frame.Left, frame.Top, frame.Width, frame.Height,
                                    ApplicationWindow, nullptr, Instance, this);
        if (FWindow == nullptr)
            RaiseLastWin32Error();
    }

    ~TWin32Form() override
    {
        FAccessibility.Disconnect();
        ::SetWindowLongPtrW(FWindow, GWLP_USERDATA, 0);
        ::DestroyWindow(FWindow);
    }

    TWin32Form(const TWin32Form&) = delete;
    TWin32Form& operator=(const TWin32Form&) = delete;

    void SetFrameBounds(const TNativeRect& Frame) override
    {
        // The window system's rectangle is the outer one, frame included, as the layer's is.
        ::SetWindowPos(FWindow, nullptr, Frame.Left, Frame.Top, Frame.Width, Frame.Height,
                       SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void SetCaption(const std::string& Caption) override
    {
        if (!::SetWindowTextW(FWindow, WideFromUtf8(Caption).c_str()))
            RaiseLastWin32Error();
        PictureChanged();
    }

    void Show(TNativeShowState State) override
    {
        switch (State) {
        case TNativeShowState::Normal:
            ::ShowWindow(FWindow, SW_SHOWNORMAL);
            break;
        case TNativeShowState::Maximized:
            ::ShowWindow(FWindow, SW_SHOWMAXIMIZED);
            break;
        case TNativeShowState::Minimized:
            // A start minimised leaves the focus where it was.
            MinimizeApplication(SW_SHOWMINNOACTIVE);
            return;
        }
        ::SetForegroundWindow(FWindow);
        // The taskbar button comes after the form, not before: an X window manager focuses the
        // application window as it appears, and Wine hands that focus on to the active form
        // only if the form is on screen by then. The manager never focuses the form itself,
        // which has no taskbar entry of its own. The first time, the button waits for the
        // form's first paint (WM_FORM_PAINTED), which then need not wait for the button; a
        // form with nothing to paint shows it at once.
        if (FPainted || !::GetUpdateRect(FWindow, nullptr, FALSE))
            ::SendMessageW(FApplicationWindow, WM_SHOW_APPLICATION, 0, 0);
    }

    void Hide() override { ::ShowWindow(FWindow, SW_HIDE); }

    void Invalidate(const TNativeRect& Rect) override
    {
        const RECT rect = ToRECT(Rect);
        ::InvalidateRect(FWindow, &rect, FALSE);
        PictureChanged();
    }

    void Repaint(const TNativeRect& Rect) override
    {
        const RECT rect = ToRECT(Rect);
        ::RedrawWindow(FWindow, &rect, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        PictureChanged();
    }

    void AccessibleItemChanged(int Index) override
    {
        TFormAccessibility::ItemChanged(FWindow, Index);
    }

    std::unique_ptr<TNativeButton> CreateButton(TNativeButtonEvents& Events) override
    {
        return std::make_unique<TWin32Button>(FInstance, FWindow, ++FLastButtonId, Events);
    }

    static LRESULT CALLBACK WindowProc(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        if (Message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
            auto* created = static_cast<TWin32Form*>(creation->lpCreateParams);
            // Messages arrive before CreateWindowExW has returned the handle.
            created->FWindow = Window;
            ::SetWindowLongPtrW(Window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(created));
            EnableFrameScaling(Window);
            // Given before the window system has made anything of the window, so that it takes
            // the icon with everything else instead of remaking it for each size.
            if (created->FIcon) {
                const auto icon = reinterpret_cast<LPARAM>(created->FIcon.get());
                ::DefWindowProcW(Window, WM_SETICON, ICON_BIG, icon);
                ::DefWindowProcW(Window, WM_SETICON, ICON_SMALL, icon);
            }
        }
        auto* form = reinterpret_cast<TWin32Form*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (form == nullptr)
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        try {
            return form->Handle(Message, WParam, LParam);
        } catch (...) {
            ReportEventException();
            return 0;
        }
    }

private:
    LRESULT Handle(UINT Message, WPARAM WParam, LPARAM LParam)
    {
        switch (Message) {
        case WM_PAINT:
            Paint();
            return 0;
        case WM_PRINTCLIENT:
            // PrintWindow and WM_PRINT: the same painting, into the caller's device context.
            PrintClient(reinterpret_cast<HDC>(WParam));
            return 0;
        case WM_ERASEBKGND:
            // The paint covers every pixel, background first.
            return 1;
        case WM_CLOSE:
            // The layer decides, and hides the window itself.
            FEvents.NativeCloseRequested();
            return 0;
        case WM_COMMAND:
            if (HIWORD(WParam) == BN_CLICKED)
                if (TWin32Button* button = TWin32Button::FromWindow(reinterpret_cast<HWND>(LParam)))
                    button->Clicked();
            return 0;
        case WM_ACTIVATE:
            return Activate(WParam, LParam);
        case WM_GETOBJECT:
            return FAccessibility.Answer(FWindow, WParam, LParam);
        case WM_SYSCOMMAND:
            // The form has no taskbar button of its own: minimised by itself it would leave
            // nothing to bring it back with. The application minimises instead, and its button
            // restores the form.
            if ((WParam & 0xFFF0) == SC_MINIMIZE) {
                MinimizeApplication(SW_MINIMIZE);
                return 0;
            }
            return ::DefWindowProcW(FWindow, Message, WParam, LParam);
        case WmGetDpiScaledSize:
            return AnswerScaledSize(static_cast<int>(WParam), reinterpret_cast<SIZE*>(LParam));
        case WM_DPICHANGED:
            DensityChanged(HIWORD(WParam), reinterpret_cast<const RECT*>(LParam));
            return 0;
        case WM_SYSCOLORCHANGE:
            // Windows tells top-level windows only; the button, a common control, learns of the
            // new colours from its parent.
            ForwardToChildren(Message, WParam, LParam);
            RepaintWithChildren();
            return 0;
        case WM_SETTINGCHANGE:
            // High contrast switched on or off comes with new system colours, which the form
            // paints with; the window need not wait for something else to repaint it.
            if (WParam == SPI_SETHIGHCONTRAST)
                RepaintWithChildren();
            return ::DefWindowProcW(FWindow, Message, WParam, LParam);
        case WM_THEMECHANGED:
            // Every window hears of a new theme itself, the button included; the form repaints
            // the background it draws around it.
            RepaintWithChildren();
            return ::DefWindowProcW(FWindow, Message, WParam, LParam);
        case WM_WINDOWPOSCHANGED: {
            const LRESULT result = ::DefWindowProcW(FWindow, Message, WParam, LParam);
            RECT frame{};
            // Only where the user or the window manager can have put it; while hidden, the
            // layer's own placement is the truth.
            if (::IsWindowVisible(FWindow) && !::IsIconic(FWindow) &&
                ::GetWindowRect(FWindow, &frame))
                FEvents.NativeFrameChanged(FromRECT(frame));
            if (!OnlyTheOrderChanged(*reinterpret_cast<const WINDOWPOS*>(LParam))) {
                PictureChanged();
                ::SendMessageW(FApplicationWindow, WM_FORM_MOVED, 0,
                               reinterpret_cast<LPARAM>(FWindow));
            }
            return result;
        }
        default:
            return ::DefWindowProcW(FWindow, Message, WParam, LParam);
        }
    }

    // The form's layout follows the height of "0", not the density alone, so the window's size
    // at another density is the form's to say, not the system's linear guess: the client size
    // the window has now (the user's or the system's, once it is on the screen), grown where the
    // controls would not fit there. A maximized or arranged window is the system's to size.
    LRESULT AnswerScaledSize(int PixelsPerInch, SIZE* Size)
    {
        if (Size == nullptr || PixelsPerInch <= 0 || !InNormalState())
            return FALSE;
        RECT client{};
        if (!::GetClientRect(FWindow, &client))
            return FALSE;
        const TNativeFormFit fit = FEvents.NativeFitAt(PixelsPerInch);
        const TNativeSize extra = FrameExtraAt(PixelsPerInch);
        // The monitor is not known here, only its density; the suggested rectangle is checked
        // against its work area once the window is there.
        const TNativeSize size = NativeFitFrame(
            {{client.right + extra.Width, client.bottom + extra.Height}, fit.ClientAtLeast}, extra,
            {});
        Size->cx = size.Width;
        Size->cy = size.Height;
        return TRUE;
    }

    bool InNormalState() const noexcept
    {
        return !::IsZoomed(FWindow) && !::IsIconic(FWindow) && !IsArranged(FWindow);
    }

    // Windows reports the density in wParam (Wine only there) and suggests the rectangle to take,
    // which keeps the window on the monitor that caused the change. A maximized window's
    // rectangle reaches past the work area on purpose (its borders hang off the screen), as an
    // arranged one's reaches past what is seen of it: those take the suggestion as it is, and
    // only a window in its normal state is fitted to the work area.
    void DensityChanged(int PixelsPerInch, const RECT* Suggested)
    {
        if (Suggested != nullptr)
            ::SetWindowPos(FWindow, nullptr, Suggested->left, Suggested->top,
                           Suggested->right - Suggested->left, Suggested->bottom - Suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        if (PixelsPerInch <= 0)
            return;
        const TNativeFormFit fit = FEvents.NativeDensityChanged(PixelsPerInch);
        if (InNormalState())
            FitToWorkArea(PixelsPerInch, fit);
        RepaintWithChildren();
    }

    // The window is kept inside the work area, as far as it fits there, measured by its
    // visible frame.
    void FitToWorkArea(int PixelsPerInch, const TNativeFormFit& Fit)
    {
        RECT window{};
        if (!::GetWindowRect(FWindow, &window))
            return;
        const TNativeRect now = FromRECT(window);
        const TFrameInsets hidden = InvisibleBordersOf(FWindow, window);
        const TNativeRect visibleWork =
            WorkAreaOf(::MonitorFromWindow(FWindow, MONITOR_DEFAULTTONEAREST));
        // The window's rectangle may reach past the work area by as much as it is invisible.
        const TNativeRect work =
            visibleWork.IsEmpty()
                ? TNativeRect{}
                : TNativeRect{visibleWork.Left - hidden.Left, visibleWork.Top - hidden.Top,
                              visibleWork.Width + hidden.Left + hidden.Right,
                              visibleWork.Height + hidden.Top + hidden.Bottom};
        // The suggested size is the form's own answer, made without knowing the monitor, and
        // Windows takes it only up to the monitor's size plus the frame: where it is more than
        // the work area, the window fills the work area instead and the rest is cut off.
        const auto withinWork = [](int Extent, int WorkExtent) {
            return WorkExtent > 0 ? std::min(Extent, WorkExtent) : Extent;
        };
        const TNativeSize taken{withinWork(now.Width, work.Width),
                                withinWork(now.Height, work.Height)};
        const TNativeSize size = NativeFitFrame(
            {taken, Fit.ClientAtLeast}, FrameExtraAt(PixelsPerInch), {work.Width, work.Height});
        const auto inside = [](int Start, int Extent, int WorkStart, std::int64_t WorkEnd) {
            return static_cast<int>(
                std::max<std::int64_t>(WorkStart, std::min<std::int64_t>(Start, WorkEnd - Extent)));
        };
        const TNativeRect grown =
            work.IsEmpty() ? TNativeRect{now.Left, now.Top, size.Width, size.Height}
                           : TNativeRect{inside(now.Left, size.Width, work.Left, work.Right()),
                                         inside(now.Top, size.Height, work.Top, work.Bottom()),
                                         size.Width, size.Height};
        if (grown != now)
            ::SetWindowPos(FWindow, nullptr, grown.Left, grown.Top, grown.Width, grown.Height,
                           SWP_NOZORDER | SWP_NOACTIVATE);
    }

    void ForwardToChildren(UINT Message, WPARAM WParam, LPARAM LParam)
    {
        for (HWND child = ::GetWindow(FWindow, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            ::SendMessageW(child, Message, WParam, LParam);
    }

    // The form's colours are read from the system at each paint, so a repaint is all a change
    // of colours needs.
    void RepaintWithChildren()
    {
        ::RedrawWindow(FWindow, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }

    // The taskbar's thumbnail and Alt+Tab picture of the form are drawn again when next shown.
    void PictureChanged() const
    {
        ::SendMessageW(FApplicationWindow, WM_FORM_PICTURE_CHANGED, 0,
                       reinterpret_cast<LPARAM>(FWindow));
    }

    static bool OnlyTheOrderChanged(const WINDOWPOS& Position)
    {
        constexpr UINT unchanged = SWP_NOSIZE | SWP_NOMOVE;
        return (Position.flags & unchanged) == unchanged &&
               (Position.flags & (SWP_SHOWWINDOW | SWP_HIDEWINDOW | SWP_FRAMECHANGED)) == 0;
    }

    void MinimizeApplication(int ShowCommand)
    {
        ::SendMessageW(FApplicationWindow, WM_MINIMIZE_APPLICATION,
                       static_cast<WPARAM>(ShowCommand), reinterpret_cast<LPARAM>(FWindow));
    }

    void Paint()
    {
        PAINTSTRUCT paint{};
        HDC dc = ::BeginPaint(FWindow, &paint);
        if (dc == nullptr)
            return;
        struct TEndPaint
        {
            HWND Window;
            PAINTSTRUCT& Paint;
            ~TEndPaint() { ::EndPaint(Window, &Paint); }
        } end{FWindow, paint};
        TWin32Canvas canvas(dc);
        FEvents.NativePaint(canvas, FromRECT(paint.rcPaint));
        // Posted, so that what waits for the program to be on the screen comes after this
        // paint and whatever the paint itself queued.
        if (!std::exchange(FPainted, true))
            ::PostMessageW(FApplicationWindow, WM_FORM_PAINTED, 0, 0);
    }

    void PrintClient(HDC DC)
    {
        RECT client{};
        if (DC == nullptr || !::GetClientRect(FWindow, &client))
            return;
        TWin32Canvas canvas(DC);
        FEvents.NativePaint(canvas, FromRECT(client));
    }

    // A plain window does not keep its focused child across deactivation as a dialog does;
    // the focus goes back where it was when the form is active again.
    LRESULT Activate(WPARAM WParam, LPARAM LParam)
    {
        if (LOWORD(WParam) == WA_INACTIVE) {
            HWND focus = ::GetFocus();
            if (focus != nullptr && ::IsChild(FWindow, focus))
                FFocusedChild = focus;
            return ::DefWindowProcW(FWindow, WM_ACTIVATE, WParam, LParam);
        }
        const LRESULT result = ::DefWindowProcW(FWindow, WM_ACTIVATE, WParam, LParam);
        ::SendMessageW(FApplicationWindow, WM_FORM_ACTIVATED, 0, reinterpret_cast<LPARAM>(FWindow));
        if (FFocusedChild != nullptr && ::IsWindow(FFocusedChild) &&
            ::IsChild(FWindow, FFocusedChild) && !::IsIconic(FWindow))
            ::SetFocus(FFocusedChild);
        FEvents.NativeActivated();
        return result;
    }

    HINSTANCE FInstance;
    HWND FApplicationWindow;
    TNativeFormEvents& FEvents;
    HWND FWindow = nullptr;
    HWND FFocusedChild = nullptr;
    bool FPainted = false;
    TIconHandle FIcon;
    int FLastButtonId = 0;
    TFormAccessibility FAccessibility;
};

} // namespace

int MonitorPixelsPerInch(const TNativeRect& Frame)
{
    const RECT frame = ToRECT(Frame);
    return PixelsPerInchOf(::MonitorFromRect(&frame, MONITOR_DEFAULTTONEAREST));
}

void RegisterFormWindowClass(HINSTANCE Instance)
{
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = &TWin32Form::WindowProc;
    windowClass.hInstance = Instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    windowClass.lpszClassName = FormWindowClass;
    if (::RegisterClassExW(&windowClass) == 0)
        RaiseLastWin32Error();
}

void UnregisterFormWindowClass(HINSTANCE Instance) noexcept
{
    ::UnregisterClassW(FormWindowClass, Instance);
}

std::unique_ptr<TNativeForm> CreateWin32Form(HINSTANCE Instance, HWND ApplicationWindow,
                                             TNativeFormEvents& Events,
                                             const TNativeFormStart& Start)
{
    return std::make_unique<TWin32Form>(Instance, ApplicationWindow, Events, Start);
}
