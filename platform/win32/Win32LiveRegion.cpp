#include "Win32LiveRegion.hpp"

void TLiveRegions::Mark(HWND Window, long Count) noexcept
{
    if (FServices)
        return;
    if (FAILED(ComLibraries().CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER,
                                               IID_IAccPropServices, FServices.ReceiveVoid())))
        return;
    FWindow = Window;
    VARIANT polite{};
    polite.vt = VT_I4;
    polite.lVal = LiveSettingPolite;
    for (long child = 1; child <= Count; ++child) {
        if (FAILED(FServices->SetHwndProp(Window, static_cast<DWORD>(OBJID_CLIENT),
                                          static_cast<DWORD>(child), LiveSettingProperty, polite)))
            break;
        FCount = child;
    }
}

void TLiveRegions::Clear() noexcept
{
    if (!FServices)
        return;
    for (long child = 1; child <= FCount; ++child)
        FServices->ClearHwndProps(FWindow, static_cast<DWORD>(OBJID_CLIENT),
                                  static_cast<DWORD>(child), &LiveSettingProperty, 1);
    FServices.Reset();
    FWindow = nullptr;
    FCount = 0;
}

void TLiveRegions::Changed(HWND Window, long ChildId) noexcept
{
    // The name and description changes for clients that follow the object's properties (UI
    // Automation's proxy turns the first into a change of the Name property), the live-region
    // change for the screen reader to read the new name out.
    ::NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, Window, OBJID_CLIENT, ChildId);
    ::NotifyWinEvent(EVENT_OBJECT_DESCRIPTIONCHANGE, Window, OBJID_CLIENT, ChildId);
    ::NotifyWinEvent(EventObjectLiveRegionChanged, Window, OBJID_CLIENT, ChildId);
}
