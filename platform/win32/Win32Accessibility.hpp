#pragma once

#include "NativeDriver.hpp"
#include "Win32LiveRegion.hpp"

#include <windows.h>

struct IAccessible;

// What a screen reader finds in a form's client area (MSAA): the windowless controls the form
// paints, as graphics with their names followed by what they show, screen rectangles and
// descriptions (child ids 1 to n, in painting order), followed by the form's child windows, each
// its own window's object (the push buttons are real BUTTON controls and speak for themselves). The
// rest, the client area itself, comes from the system's standard object for it. Each windowless
// control is a polite live region, so that a screen reader reads out what it shows next without the
// focus on it.
//
// Made on the first request, so that a session without assistive technology loads no COM.
class TFormAccessibility
{
public:
    explicit TFormAccessibility(TNativeFormEvents& Events) noexcept;
    // Disconnect, then the apartment goes if this object opened it.
    ~TFormAccessibility();
    TFormAccessibility(const TFormAccessibility&) = delete;
    TFormAccessibility& operator=(const TFormAccessibility&) = delete;

    // The answer to WM_GETOBJECT sent to Window: the object for OBJID_CLIENT (its live regions
    // marked as it is made), the system's answer for everything else and whenever the object
    // cannot be made.
    LRESULT Answer(HWND Window, WPARAM WParam, LPARAM LParam) noexcept;

    // The windowless control at Index shows something else: its name, its description and its
    // live region changed, and a screen reader that is listening reads the new name out.
    static void ItemChanged(HWND Window, int Index) noexcept;

    // Clients that still hold the object get CO_E_OBJNOTCONNECTED from now on, the references
    // they hold through COM are dropped and the live-region marks come off; for the window's
    // destruction, while the window is still there.
    void Disconnect() noexcept;

private:
    TNativeFormEvents& FEvents;
    IAccessible* FObject = nullptr;
    TLiveRegions FLiveRegions;
    bool FApartmentOpened = false;
};

// The object itself, for tests that talk to it without a window message in between; one
// reference for the caller, null when it cannot be made.
IAccessible* CreateFormAccessible(HWND Window, TNativeFormEvents& Events) noexcept;
// Ends a CreateFormAccessible object's link to its window, as Disconnect does.
void DisconnectFormAccessible(IAccessible* Object) noexcept;

// The child id of the windowless control at Index.
constexpr long AccessibleItemChildId(int Index) noexcept
{
    return Index + 1;
}
