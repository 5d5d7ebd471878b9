// Test builds only: the window system's start fails before main() gets to it, the way a broken
// or starved system would make it fail, as GRAYLEVEL_STARTUP_FAULT chooses:
//   register-class  the application window's class name is taken already
//   create-window   the system refuses to create the application window

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr wchar_t ApplicationWindowClass[] = L"TApplication";

HHOOK refusal = nullptr;

LRESULT CALLBACK RefuseApplicationWindow(int Code, WPARAM WParam, LPARAM LParam)
{
    wchar_t name[64]{};
    if (Code == HCBT_CREATEWND && ::GetClassNameW(reinterpret_cast<HWND>(WParam), name, 64) > 0 &&
        std::wcscmp(name, ApplicationWindowClass) == 0)
        return 1;
    return ::CallNextHookEx(refusal, Code, WParam, LParam);
}

struct TStartupFault
{
    TStartupFault()
    {
        const char* fault = std::getenv("GRAYLEVEL_STARTUP_FAULT");
        if (fault == nullptr)
            return;
        if (std::strcmp(fault, "register-class") == 0) {
            WNDCLASSEXW windowClass{};
            windowClass.cbSize = sizeof(windowClass);
            windowClass.lpfnWndProc = &::DefWindowProcW;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.lpszClassName = ApplicationWindowClass;
            ::RegisterClassExW(&windowClass);
        } else if (std::strcmp(fault, "create-window") == 0) {
            refusal = ::SetWindowsHookExW(WH_CBT, &RefuseApplicationWindow, nullptr,
                                          ::GetCurrentThreadId());
        }
    }
} startupFault;

} // namespace
