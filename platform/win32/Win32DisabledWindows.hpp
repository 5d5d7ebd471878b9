#pragma once

#include <windows.h>

#include <exception>
#include <vector>

// Every enabled, visible top-level window of this thread but the box's owner is disabled until
// the scope ends, so that a modal box is modal for the whole application, not only for its
// owner. The owner stays enabled: a message box disables its owner itself and enables it again
// before it goes, and Windows hands the activation back to the owner only when it is enabled by
// then; disabled, the activation would go to another program's window.
class TDisabledWindows
{
public:
    // EOutOfMemory, with no window disabled, when the list of windows cannot be kept.
    explicit TDisabledWindows(HWND Owner);
    ~TDisabledWindows();
    TDisabledWindows(const TDisabledWindows&) = delete;
    TDisabledWindows& operator=(const TDisabledWindows&) = delete;

private:
    static BOOL CALLBACK Visit(HWND Window, LPARAM Self) noexcept;

    HWND FOwner;
    std::vector<HWND> FWindows;
    // A failure inside Visit, raised once EnumThreadWindows has returned: a C++ exception must
    // not unwind through the window system's frames (the 32-bit toolchain's unwinder cannot
    // cross them at all).
    std::exception_ptr FFailure;
};
