#include "Win32Driver.hpp"

#include "NativeDriver.hpp"
#include "Win32DisabledWindows.hpp"
#include "Win32Handles.hpp"
#include "Win32IconicPreview.hpp"
#include "Win32LayerBridge.hpp"
#include "Win32Windows.hpp"

#include <windows.h>

#include <deque>
#include <new>
#include <utility>

namespace {

constexpr wchar_t ApplicationWindowClass[] = L"TApplication";

class TWin32Driver final : public TNativeDriver
{
public:
    explicit TWin32Driver(HINSTANCE Instance) : FInstance(Instance)
    {
        WNDCLASSEXW windowClass{};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &TWin32Driver::ApplicationWindowProc;
        windowClass.hInstance = Instance;
        // The taskbar button shows the executable's own icon.
        windowClass.hIcon = ::LoadIconW(Instance, L"MAINICON");
        windowClass.lpszClassName = ApplicationWindowClass;
        if (::RegisterClassExW(&windowClass) == 0)
            RaiseLastWin32Error();
        try {
            RegisterFormWindowClass(Instance);
            try {
                CreateApplicationWindow();
            } catch (...) {
                UnregisterFormWindowClass(Instance);
                throw;
            }
        } catch (...) {
            ::UnregisterClassW(ApplicationWindowClass, Instance);
            throw;
        }
    }

    ~TWin32Driver() override
    {
        ::DestroyWindow(FApplicationWindow);
        UnregisterFormWindowClass(FInstance);
        ::UnregisterClassW(ApplicationWindowClass, FInstance);
    }

    TWin32Driver(const TWin32Driver&) = delete;
    TWin32Driver& operator=(const TWin32Driver&) = delete;

    std::unique_ptr<TNativeForm> CreateForm(TNativeFormEvents& Events,
                                            const TNativeFormStart& Start) override
    {
        return CreateWin32Form(FInstance, FApplicationWindow, Events, Start);
    }

    void RunMessageLoop() override
    {
        bool quit = false;
        struct TLoopLevel
        {
            bool*& Current;
            bool* Outer;
            ~TLoopLevel() { Current = Outer; }
        } level{FQuit, std::exchange(FQuit, &quit)};

        MSG message{};
        while (!quit) {
            const BOOL result = ::GetMessageW(&message, nullptr, 0, 0);
            if (result == -1)
                RaiseLastWin32Error();
            if (result == 0) {
                // WM_QUIT ends every loop level, not only this one.
                ::PostQuitMessage(static_cast<int>(message.wParam));
                return;
            }
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }

    void QuitMessageLoop() override
    {
        if (FQuit == nullptr)
            return;
        *FQuit = true;
        // Wakes a loop that is waiting, so that it sees the request.
        ::PostMessageW(FApplicationWindow, WM_NULL, 0, 0);
    }

    void Post(std::function<void()> Call) override
    {
        try {
            FPosted.push_back(std::move(Call));
        } catch (const std::bad_alloc&) {
            RaiseOutOfMemory();
        }
        if (!::PostMessageW(FApplicationWindow, WM_RUN_POSTED, 0, 0)) {
            FPosted.pop_back();
            RaiseLastWin32Error();
        }
    }

    void ShowErrorBox(const std::string& Caption, const std::string& Text) override
    {
        HWND previousWindow = ::GetActiveWindow();
        HWND previousFocus = ::GetFocus();
        int result = 0;
        DWORD error = ERROR_SUCCESS;
        if (HWND form = FormItStandsFor(FApplicationWindow); form != nullptr)
            PlaceApplicationWindowOver(form);
        {
            const TDisabledWindows disabled(FApplicationWindow);
            const std::wstring caption = WideFromUtf8(Caption);
            const std::wstring text = WideFromUtf8(Text);
            // Owned by the application window, which always exists, so the box works before
            // any form does. When the box goes, Windows activates its owner, the application
            // window, which the activation and focus then leave for where they were.
            result = ::MessageBoxW(FApplicationWindow, text.c_str(), caption.c_str(),
                                   MB_OK | MB_ICONERROR);
            if (result == 0)
                error = ::GetLastError();
        }
        RestoreActivation(previousWindow, previousFocus);
        if (result == 0) {
            ::SetLastError(error);
            RaiseLastWin32Error();
        }
    }

    void CancelMouseCapture() override { ::ReleaseCapture(); }

    int PixelsPerInch() override
    {
        const TScreenDC screen;
        return ::GetDeviceCaps(screen.Get(), LOGPIXELSY);
    }

    int PixelsPerInchAt(const TNativeRect& Frame) override { return MonitorPixelsPerInch(Frame); }

    int TextHeight(const TNativeFont& Font, const std::string& Text) override
    {
        const TScreenDC screen;
        const TFontHandle font = CreateNativeFont(Font);
        const TSelection selected(screen.Get(), font.get());
        const std::wstring text = WideFromUtf8(Text);
        SIZE size{};
        if (!::GetTextExtentPoint32W(screen.Get(), text.c_str(), static_cast<int>(text.size()),
                                     &size))
            RaiseOutOfResources();
        return size.cy;
    }

    TNativeColor SystemColor(int Index) override
    {
        const COLORREF color = ::GetSysColor(Index);
        return {GetRValue(color), GetGValue(color), GetBValue(color)};
    }

private:
    void CreateApplicationWindow()
    {
        const std::wstring title = WideFromUtf8(ApplicationTitle());
        // Zero-sized in the middle of the screen: present for the taskbar, invisible on it.
        // (Wine maps it as a 1 x 1 window that the X window manager frames; placed off the
        // desktop it would stay unmapped, but the forms it owns would then be transient for a
        // window the manager does not know, and would not get the focus when they appear.)
        const int x = ::GetSystemMetrics(SM_CXSCREEN) / 2;
        const int y = ::GetSystemMetrics(SM_CYSCREEN) / 2;
        FApplicationWindow =
            ::CreateWindowExW(0, ApplicationWindowClass, title.c_str(),
                              WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX,
                              x, y, 0, 0, nullptr, nullptr, FInstance, this);
        if (FApplicationWindow == nullptr)
            RaiseLastWin32Error();
    }

    static LRESULT CALLBACK ApplicationWindowProc(HWND Window, UINT Message, WPARAM WParam,
                                                  LPARAM LParam)
    {
        if (Message == WM_NCCREATE) {
            const auto* creation = reinterpret_cast<const CREATESTRUCTW*>(LParam);
            ::SetWindowLongPtrW(Window, GWLP_USERDATA,
                                reinterpret_cast<LONG_PTR>(creation->lpCreateParams));
        }
        auto* driver = reinterpret_cast<TWin32Driver*>(::GetWindowLongPtrW(Window, GWLP_USERDATA));
        if (driver == nullptr)
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        try {
            return driver->HandleApplicationMessage(Window, Message, WParam, LParam);
        } catch (...) {
            ReportEventException();
            return 0;
        }
    }

    LRESULT HandleApplicationMessage(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam)
    {
        switch (Message) {
        case WM_RUN_POSTED:
            RunOnePosted();
            return 0;
        case WM_SHOW_APPLICATION:
            ShowTaskbarButton(Window);
            return 0;
        case WM_MINIMIZE_APPLICATION:
            MinimizeWithForm(Window, static_cast<int>(WParam), reinterpret_cast<HWND>(LParam));
            return 0;
        case WM_ACTIVATE: {
            const LRESULT result = ::DefWindowProcW(Window, Message, WParam, LParam);
            // From the activation's own message, so that whoever activated the application
            // window finds the form active when it looks where the keyboard is to go (Wine's
            // window manager support does so as soon as the activation returns).
            if (LOWORD(WParam) != WA_INACTIVE && HIWORD(WParam) == 0)
                ActivateForm(Window);
            return result;
        }
        case WM_FORM_PAINTED:
            // The program is on the screen: its taskbar button follows, and the previews the
            // button shows are provided from now on.
            ShowTaskbarButton(Window);
            FIconicPreview.Provide(Window);
            return 0;
        case WM_FORM_ACTIVATED:
            FLastActiveForm = reinterpret_cast<HWND>(LParam);
            return 0;
        case WM_WINDOWPOSCHANGED: {
            // Every restore ends here: the system command, ShowWindow from this program or
            // another (UI Automation, the shell), the window manager's own.
            const LRESULT result = ::DefWindowProcW(Window, Message, WParam, LParam);
            if (::IsWindowVisible(Window) && !::IsIconic(Window)) {
                RestoreHiddenForm();
                // Activated while the form was still hidden, it hands the activation on now.
                ActivateForm(Window);
            }
            // Minimised or restored, the thumbnail shows the form as it is now.
            FIconicPreview.Invalidate(Window);
            return result;
        }
        // The taskbar thumbnail and the Alt+Tab picture show the form the button stands for;
        // with none, the system's own picture stays.
        case WM_DWMSENDICONICTHUMBNAIL:
            if (HWND form = FormItStandsFor(Window); form != nullptr)
                FIconicPreview.SendThumbnail(Window, form, LParam);
            return 0;
        case WM_FORM_PICTURE_CHANGED:
            FIconicPreview.Invalidate(Window);
            return 0;
        case WM_FORM_MOVED:
            FollowForm(reinterpret_cast<HWND>(LParam));
            return 0;
        case WM_DWMCOMPOSITIONCHANGED:
            // The window manager refuses the attributes while composition is off (Windows 7's
            // Basic theme), and Windows 7 lets it come on while the program runs.
            FIconicPreview.Renew(Window);
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        case WM_SYSCOLORCHANGE:
        case WM_THEMECHANGED:
            // Every top-level window is told; the form's colours in the thumbnail are old.
            FIconicPreview.Invalidate(Window);
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        case WM_CLOSE:
            // Closing the taskbar button closes the form it stands for.
            if (HWND form = FormItStandsFor(Window); form != nullptr)
                ::PostMessageW(form, WM_CLOSE, 0, 0);
            return 0;
        default:
            return ::DefWindowProcW(Window, Message, WParam, LParam);
        }
    }

    static void ShowTaskbarButton(HWND Window)
    {
        if (!::IsWindowVisible(Window))
            ::ShowWindow(Window, SW_SHOWNOACTIVATE);
    }

    void RunOnePosted()
    {
        if (FPosted.empty())
            return;
        const std::function<void()> call = std::move(FPosted.front());
        FPosted.pop_front();
        call();
    }

    // The form goes from the screen and the taskbar button stays, minimised, as the one way
    // back. The form is hidden rather than minimised, so it keeps its place and its maximised
    // state for the restore; a form not yet shown (a minimised start) is shown there for the
    // first time.
    void MinimizeWithForm(HWND Window, int ShowCommand, HWND Form)
    {
        FHiddenWhileMinimized = Form;
        // The form the taskbar button stands for, also when it was never active (a minimised
        // start).
        FLastActiveForm = Form;
        if (::IsWindowVisible(Form))
            ::ShowWindow(Form, SW_HIDE);
        ::ShowWindow(Window, ShowCommand);
    }

    void RestoreHiddenForm()
    {
        HWND form = std::exchange(FHiddenWhileMinimized, nullptr);
        if (form != nullptr && ::IsWindow(form))
            ::ShowWindow(form, SW_SHOW);
    }

    // The taskbar button (and Alt+Tab) activates the application window, which has nothing to
    // type into: the keyboard belongs to the form it stands for, its last active popup. (Wine
    // keeps no last active popup for an owner, so the form that was last active says so itself.)
    void ActivateForm(HWND Window)
    {
        if (::GetActiveWindow() != Window || ::IsIconic(Window))
            return;
        HWND form = ::GetLastActivePopup(Window);
        if (!CanTakeActivation(Window, form))
            form = FLastActiveForm;
        if (CanTakeActivation(Window, form))
            ::SetActiveWindow(form);
    }

    HWND FormItStandsFor(HWND Window) const
    {
        HWND popup = ::GetLastActivePopup(Window);
        if (popup != Window && ::GetWindow(popup, GW_OWNER) == Window)
            return popup;
        if (FLastActiveForm != nullptr && ::IsWindow(FLastActiveForm) &&
            ::GetWindow(FLastActiveForm, GW_OWNER) == Window)
            return FLastActiveForm;
        return nullptr;
    }

    static bool CanTakeActivation(HWND Window, HWND Popup)
    {
        return Popup != nullptr && Popup != Window && ::IsWindow(Popup) &&
               ::GetWindow(Popup, GW_OWNER) == Window && ::IsWindowVisible(Popup) &&
               ::IsWindowEnabled(Popup);
    }

    // With the taskbar set to show buttons where their windows are, the button sits on the
    // monitor of the window it belongs to, the application window: that goes with the form it
    // stands for whenever the form reaches another monitor (a move, a density change), and only
    // then, so that an X window manager under Wine, which frames it, sees it move no more than
    // it must.
    void FollowForm(HWND Form) const
    {
        if (Form == nullptr || Form != FormItStandsFor(FApplicationWindow))
            return;
        HMONITOR formMonitor = ::MonitorFromWindow(Form, MONITOR_DEFAULTTONULL);
        RECT place{};
        if (formMonitor == nullptr || !::GetWindowRect(FApplicationWindow, &place))
            return;
        // By its corner: the window is 0 x 0, with no area to measure against a monitor.
        if (formMonitor != ::MonitorFromPoint({place.left, place.top}, MONITOR_DEFAULTTONULL))
            PlaceApplicationWindowOver(Form);
    }

    // A message box opens on its owner's monitor, and the owner, the application window, is
    // 0 x 0 and out of sight wherever it is: it goes to the middle of the part of the form that
    // is on the screen, so that the box opens on the monitor the user is looking at rather than
    // on the primary one.
    void PlaceApplicationWindowOver(HWND Form) const
    {
        if (::IsIconic(FApplicationWindow))
            return;
        RECT frame{};
        if (!::IsWindowVisible(Form) || !::GetWindowRect(Form, &frame))
            return;
        MONITORINFO monitor{};
        monitor.cbSize = sizeof(monitor);
        if (!::GetMonitorInfoW(::MonitorFromWindow(Form, MONITOR_DEFAULTTONEAREST), &monitor))
            return;
        RECT shown{};
        if (!::IntersectRect(&shown, &frame, &monitor.rcWork))
            shown = monitor.rcWork;
        ::SetWindowPos(FApplicationWindow, nullptr, shown.left + (shown.right - shown.left) / 2,
                       shown.top + (shown.bottom - shown.top) / 2, 0, 0,
                       SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // Activation and focus go back where they were before the box; the box's owner already
    // has the activation back, so this stays inside the program and needs no foreground
    // rights (SetActiveWindow brings nothing to the foreground that was not there).
    static void RestoreActivation(HWND PreviousWindow, HWND PreviousFocus)
    {
        if (PreviousWindow == nullptr || !::IsWindow(PreviousWindow) ||
            !::IsWindowVisible(PreviousWindow) || !::IsWindowEnabled(PreviousWindow))
            return;
        if (::GetActiveWindow() != PreviousWindow)
            ::SetActiveWindow(PreviousWindow);
        if (PreviousFocus != nullptr && ::GetActiveWindow() == PreviousWindow &&
            (PreviousFocus == PreviousWindow || ::IsChild(PreviousWindow, PreviousFocus)))
            ::SetFocus(PreviousFocus);
    }

    HINSTANCE FInstance;
    TIconicPreview FIconicPreview;
    HWND FApplicationWindow = nullptr;
    HWND FHiddenWhileMinimized = nullptr;
    HWND FLastActiveForm = nullptr;
    bool* FQuit = nullptr;
    std::deque<std::function<void()>> FPosted;
};

} // namespace

// The forms are laid out at load for the density of the monitor they open on, and again when a
// window moves to a monitor of another density (WM_DPICHANGED). The program's manifest declares
// it per-monitor aware, so it is told each monitor's density and draws its own pixels instead of
// being stretched by the system; the manifest, read before the process starts, is where Windows
// wants that said, not a call at run time, which comes after the system may already have scaled
// something.
TWin32Session::TWin32Session()
{
    FDriver = std::make_unique<TWin32Driver>(::GetModuleHandleW(nullptr));
    InstallNativeDriver(FDriver.get());
}

TWin32Session::~TWin32Session()
{
    InstallNativeDriver(nullptr);
    FDriver.reset();
}

int StartupShowCommand()
{
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    ::GetStartupInfoW(&startup);
    if ((startup.dwFlags & STARTF_USESHOWWINDOW) != 0)
        return startup.wShowWindow;
    return SW_SHOWDEFAULT;
}

void ShowStartupErrorBox(const std::string& Title, const std::string& Text) noexcept
{
    try {
        const std::wstring title = WideFromUtf8(Title);
        const std::wstring text = WideFromUtf8(Text);
        ::MessageBoxW(nullptr, text.c_str(), title.c_str(),
                      MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TASKMODAL);
    } catch (...) {
        // The caller's exit code is the report that is left.
    }
}
