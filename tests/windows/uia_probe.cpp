// Reads a window through UI Automation, as Narrator does, from a process of its own, and prints
// what it found as JSON.
//
//     uia_probe tree TITLE     the element of the top-level window titled TITLE and the elements
//                              under it: name, control type, class, live setting, place and the
//                              MSAA description the legacy pattern carries
//     uia_probe watch TITLE [COUNT]
//                              prints "ready" once it listens, then the live-region changes and
//                              Name changes under the window, each read back as a screen reader
//                              does (waits up to a minute for the first COUNT, by default 1,
//                              then half a second for more)
//
// Exits with 3 when the system has no UI Automation client to make.

#include "ProbeJson.hpp"
#include "Win32Com.hpp"

#include <uiautomation.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD FirstEventDeadlineMs = 60'000;
constexpr DWORD MoreEventsMs = 500;
constexpr int NoUiAutomation = 3;
// Deep enough for the window, its client area and the controls on it, under any frame.
constexpr int MostDepth = 4;

// A property's value as JSON: null when the element does not support it.
std::string Value(const VARIANT& Variant)
{
    switch (Variant.vt) {
    case VT_I4:
        return std::to_string(Variant.lVal);
    case VT_BOOL:
        return Variant.boolVal != VARIANT_FALSE ? "true" : "false";
    case VT_BSTR:
        return QuotedBstr(Variant.bstrVal);
    default:
        return "null";
    }
}

std::string Property(IUIAutomationElement& Element, PROPERTYID Id)
{
    TVariant value;
    // Without the default a property falls back on, so that one the window never gave reads as
    // not supported.
    if (FAILED(Element.GetCurrentPropertyValueEx(Id, TRUE, value.Receive())))
        return "null";
    return Value(value.Get());
}

std::string Describe(IUIAutomationTreeWalker& Walker, IUIAutomationElement& Element, int Depth)
{
    TBstr name, className;
    CONTROLTYPEID controlType = 0;
    RECT rect{};
    JsonObject result;
    result.Field("name", SUCCEEDED(Element.get_CurrentName(name.Receive()))
                             ? QuotedBstr(name.Get())
                             : "null");
    result.Field("control_type", SUCCEEDED(Element.get_CurrentControlType(&controlType))
                                     ? std::to_string(controlType)
                                     : "null");
    result.Field("class_name", SUCCEEDED(Element.get_CurrentClassName(className.Receive()))
                                   ? QuotedBstr(className.Get())
                                   : "null");
    result.Field("live_setting", Property(Element, UIA_LiveSettingPropertyId));
    result.Field("legacy_description", Property(Element, UIA_LegacyIAccessibleDescriptionPropertyId));
    if (SUCCEEDED(Element.get_CurrentBoundingRectangle(&rect))) {
        result.Field("rect", List({std::to_string(rect.left), std::to_string(rect.top),
                                   std::to_string(rect.right - rect.left),
                                   std::to_string(rect.bottom - rect.top)}));
    }
    if (Depth < MostDepth) {
        std::vector<std::string> children;
        TComPtr<IUIAutomationElement> child;
        Walker.GetFirstChildElement(&Element, child.Receive());
        while (child) {
            children.push_back(Describe(Walker, *child.Get(), Depth + 1));
            TComPtr<IUIAutomationElement> next;
            Walker.GetNextSiblingElement(child.Get(), next.Receive());
            child = next;
        }
        result.Field("children", List(children));
    }
    return result.Text();
}

// What a screen reader hears of each change, in the order they arrived. UI Automation calls the
// handlers on threads of its own.
class EventListener final : public IUIAutomationEventHandler,
                            public IUIAutomationPropertyChangedEventHandler
{
public:
    EventListener() noexcept
        : FArrived(::CreateEventW(nullptr, FALSE, FALSE, nullptr))
    {
        ::InitializeCriticalSection(&FLock);
    }
    ~EventListener()
    {
        ::DeleteCriticalSection(&FLock);
        ::CloseHandle(FArrived);
    }
    EventListener(const EventListener&) = delete;
    EventListener& operator=(const EventListener&) = delete;

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (Object == nullptr)
            return E_POINTER;
        if (Iid == __uuidof(IUnknown) || Iid == __uuidof(IUIAutomationEventHandler))
            *Object = static_cast<IUIAutomationEventHandler*>(this);
        else if (Iid == __uuidof(IUIAutomationPropertyChangedEventHandler))
            *Object = static_cast<IUIAutomationPropertyChangedEventHandler*>(this);
        else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    // Lives on Watch's stack, past the last handler's removal.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE HandleAutomationEvent(IUIAutomationElement* Sender,
                                                    EVENTID Event) override
    {
        if (Event != UIA_LiveRegionChangedEventId || Sender == nullptr)
            return S_OK;
        // What changed is read from the element, as a screen reader reads a live region out.
        TBstr name;
        CONTROLTYPEID controlType = 0;
        JsonObject entry;
        entry.Field("event", Quoted("live region"));
        entry.Field("name", SUCCEEDED(Sender->get_CurrentName(name.Receive()))
                                ? QuotedBstr(name.Get())
                                : "null");
        entry.Field("control_type", SUCCEEDED(Sender->get_CurrentControlType(&controlType))
                                        ? std::to_string(controlType)
                                        : "null");
        Add(entry.Text());
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE HandlePropertyChangedEvent(IUIAutomationElement* Sender,
                                                         PROPERTYID Property,
                                                         VARIANT NewValue) override
    {
        if (Property != UIA_NamePropertyId)
            return S_OK;
        CONTROLTYPEID controlType = 0;
        JsonObject entry;
        entry.Field("event", Quoted("name"));
        entry.Field("name", Value(NewValue));
        entry.Field("control_type",
                    Sender != nullptr && SUCCEEDED(Sender->get_CurrentControlType(&controlType))
                        ? std::to_string(controlType)
                        : "null");
        Add(entry.Text());
        return S_OK;
    }

    // Waits until Expected events have come and a short while after them, or until the deadline
    // for them has passed; then gives what came.
    std::vector<std::string> Listen(std::size_t Expected)
    {
        const DWORD start = ::GetTickCount();
        for (;;) {
            const DWORD now = ::GetTickCount();
            DWORD wait = 0;
            {
                const Locked lock(FLock);
                if (FEvents.size() < Expected) {
                    if (now - start >= FirstEventDeadlineMs)
                        return FEvents;
                    wait = FirstEventDeadlineMs - (now - start);
                } else {
                    if (now - FLastEventTick >= MoreEventsMs)
                        return FEvents;
                    wait = MoreEventsMs - (now - FLastEventTick);
                }
            }
            ::WaitForSingleObject(FArrived, wait);
        }
    }

private:
    class Locked
    {
    public:
        explicit Locked(CRITICAL_SECTION& Lock) noexcept : FLock(Lock)
        {
            ::EnterCriticalSection(&FLock);
        }
        ~Locked() { ::LeaveCriticalSection(&FLock); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;

    private:
        CRITICAL_SECTION& FLock;
    };

    void Add(std::string Entry)
    {
        {
            const Locked lock(FLock);
            FEvents.push_back(std::move(Entry));
            FLastEventTick = ::GetTickCount();
        }
        ::SetEvent(FArrived);
    }

    CRITICAL_SECTION FLock;
    HANDLE FArrived;
    std::vector<std::string> FEvents;
    DWORD FLastEventTick = 0;
};

int Watch(IUIAutomation& Automation, IUIAutomationElement& Window, std::size_t Expected)
{
    EventListener listener;
    const HRESULT liveRegions = Automation.AddAutomationEventHandler(
        UIA_LiveRegionChangedEventId, &Window, TreeScope_Subtree, nullptr, &listener);
    PROPERTYID name = UIA_NamePropertyId;
    const HRESULT names = Automation.AddPropertyChangedEventHandlerNativeArray(
        &Window, TreeScope_Subtree, nullptr, &listener, &name, 1);
    if (FAILED(liveRegions) || FAILED(names)) {
        std::fprintf(stderr, "adding the event handlers failed: 0x%08lx, 0x%08lx\n",
                     static_cast<unsigned long>(liveRegions), static_cast<unsigned long>(names));
        Automation.RemoveAllEventHandlers();
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    const std::vector<std::string> events = listener.Listen(Expected);
    Automation.RemoveAllEventHandlers();
    std::printf("%s\n", List(events).c_str());
    return 0;
}

int Read(const std::wstring& Mode, const std::wstring& Title, std::size_t Expected)
{
    TComPtr<IUIAutomation> automation;
    const HRESULT made =
        ::CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                           __uuidof(IUIAutomation), automation.ReceiveVoid());
    if (FAILED(made)) {
        std::fprintf(stderr, "no UI Automation client: CoCreateInstance failed: 0x%08lx\n",
                     static_cast<unsigned long>(made));
        return NoUiAutomation;
    }
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled as asked\n");
        return 1;
    }
    TComPtr<IUIAutomationElement> element;
    const HRESULT found = automation->ElementFromHandle(window, element.Receive());
    if (FAILED(found) || !element) {
        std::fprintf(stderr, "ElementFromHandle failed: 0x%08lx\n",
                     static_cast<unsigned long>(found));
        return 1;
    }
    if (Mode == L"watch")
        return Watch(*automation.Get(), *element.Get(), Expected);
    TComPtr<IUIAutomationTreeWalker> walker;
    if (FAILED(automation->get_RawViewWalker(walker.Receive())) || !walker)
        return 1;
    std::printf("%s\n", Describe(*walker.Get(), *element.Get(), 0).c_str());
    return 0;
}

} // namespace

int wmain(int Count, wchar_t** Arguments)
{
    const std::wstring mode = Count >= 3 ? Arguments[1] : L"";
    const bool counted = mode == L"watch" && Count == 4;
    const unsigned long expected = counted ? std::wcstoul(Arguments[3], nullptr, 10) : 1;
    if ((mode != L"tree" && mode != L"watch") || Count > (mode == L"watch" ? 4 : 3) ||
        expected < 1) {
        std::fprintf(stderr, "usage: uia_probe tree TITLE | watch TITLE [COUNT]\n");
        return 2;
    }
    // UI Automation's events arrive on its own threads, which a multithreaded apartment lets
    // call in without a message loop here.
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    const int status = Read(mode, Arguments[2], expected);
    ::CoUninitialize();
    return status;
}
