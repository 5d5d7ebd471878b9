#pragma once

#include "Win32Com.hpp"

#include <windows.h>

#include <oleacc.h>

// EVENT_OBJECT_LIVEREGIONCHANGED and the LiveSetting property, which mingw-w64's headers lack.
// Microsoft documents the event's value under "Event Constants" (WinUser.h), the property's
// GUID under "UI Automation Property Identifiers" (UIAutomationClient.h) and its values in the
// LiveSetting enumeration (UIAutomationCore.h).
constexpr DWORD EventObjectLiveRegionChanged = 0x8019;
constexpr GUID LiveSettingProperty = {
    0xc12bcd8e, 0x2a8e, 0x4950, {0x8a, 0xe7, 0x36, 0x25, 0x11, 0x1d, 0x58, 0xeb}};
constexpr LONG LiveSettingPolite = 1;

// Windowless parts of a window's client object marked as polite live regions, through oleacc's
// annotation service: a screen reader then reads out a change that a live-region event reports,
// though the focus is elsewhere (a description change alone it reads only for the focus).
//
// The marks live as long as this object or the window, whichever goes first; clear them while
// the window is still there.
class TLiveRegions
{
public:
    TLiveRegions() noexcept = default;
    ~TLiveRegions() { Clear(); }
    TLiveRegions(const TLiveRegions&) = delete;
    TLiveRegions& operator=(const TLiveRegions&) = delete;

    // Marks the children 1 to Count of Window's OBJID_CLIENT object, once; COM must be open on
    // the thread. Without the annotation service (an older system) nothing is marked and the
    // changes are still reported.
    void Mark(HWND Window, long Count) noexcept;

    // The marks come off, for the window's destruction.
    void Clear() noexcept;

    // The child ChildId of Window's client object shows something else.
    static void Changed(HWND Window, long ChildId) noexcept;

private:
    TComPtr<IAccPropServices> FServices;
    HWND FWindow = nullptr;
    long FCount = 0;
};
