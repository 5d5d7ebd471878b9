/*
 * Lists the windows first and disables them only when the list is complete, then enables the
 * listed ones again at the end of the scope.
 */
#include "Win32DisabledWindows.hpp"

#include "Win32LayerBridge.hpp"

#include <new>

TDisabledWindows::TDisabledWindows(HWND Owner) : FOwner(Owner)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), &TDisabledWindows::Visit,
                        reinterpret_cast<LPARAM>(this));
    if (FFailure) {
        try {
            std::rethrow_exception(FFailure);
        } catch (const std::bad_alloc&) {
            RaiseOutOfMemory();
        }
    }
    for (HWND window : FWindows)
        ::EnableWindow(window, FALSE);
}

TDisabledWindows::~TDisabledWindows()
{
    for (HWND window : FWindows)
        if (::IsWindow(window))
            ::EnableWindow(window, TRUE);
}

BOOL CALLBACK TDisabledWindows::Visit(HWND Window, LPARAM Self) noexcept
{
    auto& self = *reinterpret_cast<TDisabledWindows*>(Self);
    // A window that is already disabled stays off the list, or the destructor would enable it
    // although someone else had disabled it.
    if (Window == self.FOwner || !::IsWindowVisible(Window) || !::IsWindowEnabled(Window))
        return TRUE;
    try {
        self.FWindows.push_back(Window);
        return TRUE;
    } catch (...) {
        self.FFailure = std::current_exception();
        // FALSE ends the enumeration at the first failure.
        return FALSE;
    }
}
