// Reads a window through MSAA (oleacc), as a Windows screen reader does, from a process of its
// own, and prints what it found as JSON.
//
//     msaa_probe tree TITLE    the client area of the top-level window titled TITLE and its
//                              children; a child window is read as its own client object too
//     msaa_probe watch TITLE [COUNT]
//                              prints "ready" once it listens, then the description and
//                              live-region changes the window announces, each read back from
//                              the event as a screen reader does (waits up to a minute for the
//                              first COUNT, by default 1, then half a second for more)
//
// Wine's standard objects do no default action (E_NOTIMPL), so the test presses the button with
// the keyboard or the mouse, as a person would, while the probe watches.

#include "AccessibleChild.hpp"
#include "Win32Com.hpp"

#include <oleacc.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

constexpr DWORD FirstEventDeadlineMs = 60'000;
// EVENT_OBJECT_LIVEREGIONCHANGED, as Microsoft documents it (WinUser.h's event constants);
// mingw-w64's headers lack it.
constexpr DWORD EventObjectLiveRegionChanged = 0x8019;
constexpr DWORD MoreEventsMs = 500;

std::string Utf8(const wchar_t* Text, std::size_t Length)
{
    if (Length == 0)
        return {};
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), result.data(), size, nullptr,
                          nullptr);
    return result;
}

std::string Quoted(const std::string& Text)
{
    std::string result = "\"";
    for (const char c : Text) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// A JSON object, built field by field.
class JsonObject
{
public:
    void Field(const char* Name, const std::string& Value)
    {
        if (FText.size() > 1)
            FText += ", ";
        FText += '"';
        FText += Name;
        FText += "\": ";
        FText += Value;
    }
    std::string Text() const { return FText + "}"; }

private:
    std::string FText = "{";
};

std::string List(const std::vector<std::string>& Items)
{
    std::string result = "[";
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += Items[i];
    }
    return result + "]";
}

// A BSTR property as JSON: null when the object has none (or says it cannot tell).
std::string Text(HRESULT Result, const TBstr& Value)
{
    if (Result != S_OK || Value.Get() == nullptr)
        return "null";
    return Quoted(Utf8(Value.Get(), ::SysStringLen(Value.Get())));
}

std::string Number(HRESULT Result, const TVariant& Value)
{
    if (Result != S_OK || Value.Get().vt != VT_I4)
        return "null";
    return std::to_string(Value.Get().lVal);
}

std::string Hex(HRESULT Result)
{
    char text[16];
    std::snprintf(text, sizeof(text), "\"0x%08lx\"", static_cast<unsigned long>(Result));
    return text;
}

struct Node
{
    TComPtr<IAccessible> Object;
    long Id = CHILDID_SELF;
};

std::string Describe(const Node& Target, int Depth);

std::string Children(IAccessible& Object, int Depth)
{
    LONG count = 0;
    const HRESULT counted = Object.get_accChildCount(&count);
    if (FAILED(counted))
        return Hex(counted);
    // AccessibleChildren refuses to list none.
    if (count <= 0)
        return "[]";
    std::vector<VARIANT> children(static_cast<std::size_t>(count));
    LONG obtained = 0;
    const HRESULT listed = ::AccessibleChildren(&Object, 0, count, children.data(), &obtained);
    if (FAILED(listed))
        return Hex(listed);
    std::vector<std::string> result;
    for (LONG i = 0; i < obtained; ++i) {
        VARIANT& child = children[static_cast<std::size_t>(i)];
        Node node;
        if (child.vt == VT_I4) {
            Object.AddRef();
            node = {TComPtr<IAccessible>(&Object), child.lVal};
        } else if (child.vt == VT_DISPATCH && child.pdispVal != nullptr) {
            child.pdispVal->QueryInterface(__uuidof(IAccessible), node.Object.ReceiveVoid());
        }
        ::VariantClear(&child);
        result.push_back(node.Object ? Describe(node, Depth + 1) : "null");
    }
    return List(result);
}

std::string Describe(const Node& Target, int Depth)
{
    IAccessible& object = *Target.Object.Get();
    const VARIANT id = AccessibleChild(Target.Id);
    TBstr name, description, action;
    TVariant role, state;
    const HRESULT named = object.get_accName(id, name.Receive());
    const HRESULT described = object.get_accDescription(id, description.Receive());
    const HRESULT acted = object.get_accDefaultAction(id, action.Receive());
    const HRESULT roled = object.get_accRole(id, role.Receive());
    const HRESULT stated = object.get_accState(id, state.Receive());
    LONG left = 0, top = 0, width = 0, height = 0;
    const HRESULT located = object.accLocation(&left, &top, &width, &height, id);

    JsonObject result;
    result.Field("id", std::to_string(Target.Id));
    result.Field("role", Number(roled, role));
    result.Field("name", Text(named, name));
    result.Field("description", Text(described, description));
    result.Field("default_action", Text(acted, action));
    result.Field("state", Number(stated, state));
    std::vector<std::string> rect;
    for (const LONG value : {left, top, width, height})
        rect.push_back(std::to_string(value));
    result.Field("rect", located == S_OK ? List(rect) : "null");
    if (Target.Id == CHILDID_SELF) {
        HWND window = nullptr;
        ::WindowFromAccessibleObject(&object, &window);
        wchar_t className[64] = {};
        if (window != nullptr)
            ::GetClassNameW(window, className, 64);
        result.Field("window_class", Quoted(Utf8(className, std::wcslen(className))));
        // A child window is read through its client area too, as a screen reader reads a
        // button. (Wine's standard window object answers E_NOTIMPL to nearly everything.)
        if (Depth > 0 && window != nullptr) {
            Node client;
            const HRESULT found =
                ::AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT),
                                             __uuidof(IAccessible), client.Object.ReceiveVoid());
            result.Field("client", SUCCEEDED(found) ? Describe(client, -1000) : Hex(found));
        } else if (Depth >= 0) {
            result.Field("children", Children(object, Depth));
        }
    }
    return result.Text();
}

HWND FindTopLevel(const std::wstring& Title)
{
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr)
        std::fprintf(stderr, "no window titled as asked\n");
    return window;
}

TComPtr<IAccessible> ClientOf(HWND Window)
{
    TComPtr<IAccessible> object;
    const HRESULT result = ::AccessibleObjectFromWindow(
        Window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible), object.ReceiveVoid());
    if (FAILED(result))
        std::fprintf(stderr, "AccessibleObjectFromWindow failed: 0x%08lx\n",
                     static_cast<unsigned long>(result));
    return object;
}

// What a screen reader reads out for each change, in order.
std::vector<std::string> Announced;
DWORD LastEventTick = 0;

void CALLBACK OnChange(HWINEVENTHOOK, DWORD Event, HWND Window, LONG ObjectId, LONG Child, DWORD,
                       DWORD)
{
    // The hook's range holds other events too.
    if (Event != EVENT_OBJECT_DESCRIPTIONCHANGE && Event != EventObjectLiveRegionChanged)
        return;
    // Reading the object back waits for the program, and the next event arrives meanwhile:
    // each keeps the place it arrived in.
    const std::size_t place = Announced.size();
    Announced.emplace_back();
    IAccessible* raw = nullptr;
    TVariant child;
    const HRESULT found = ::AccessibleObjectFromEvent(
        Window, static_cast<DWORD>(ObjectId), static_cast<DWORD>(Child), &raw, child.Receive());
    JsonObject entry;
    entry.Field("event",
                Quoted(Event == EventObjectLiveRegionChanged ? "live region" : "description"));
    if (FAILED(found)) {
        entry.Field("error", Hex(found));
    } else {
        const TComPtr<IAccessible> object(raw);
        TBstr name, description;
        const HRESULT named = object->get_accName(child.Get(), name.Receive());
        const HRESULT described = object->get_accDescription(child.Get(), description.Receive());
        entry.Field("child", std::to_string(Child));
        entry.Field("name", Text(named, name));
        entry.Field("description", Text(described, description));
    }
    Announced[place] = entry.Text();
    LastEventTick = ::GetTickCount();
}

// Pumps messages, which is how out-of-context events arrive, until Expected announcements
// have come and a short while after them, or until the deadline for them has passed.
void Listen(std::size_t Expected)
{
    const DWORD start = ::GetTickCount();
    for (;;) {
        const DWORD now = ::GetTickCount();
        DWORD wait = 0;
        if (Announced.size() < Expected) {
            if (now - start >= FirstEventDeadlineMs)
                return;
            wait = FirstEventDeadlineMs - (now - start);
        } else {
            if (now - LastEventTick >= MoreEventsMs)
                return;
            wait = MoreEventsMs - (now - LastEventTick);
        }
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, wait, QS_ALLINPUT);
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

int Watch(HWND Window, std::size_t Expected)
{
    DWORD process = 0;
    ::GetWindowThreadProcessId(Window, &process);
    HWINEVENTHOOK hook =
        ::SetWinEventHook(EVENT_OBJECT_DESCRIPTIONCHANGE, EventObjectLiveRegionChanged, nullptr,
                          &OnChange, process, 0, WINEVENT_OUTOFCONTEXT);
    if (hook == nullptr) {
        std::fprintf(stderr, "SetWinEventHook failed: %lu\n", ::GetLastError());
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);
    Listen(Expected);
    ::UnhookWinEvent(hook);
    const std::string result = List(Announced);
    std::printf("%s\n", result.c_str());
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
        std::fprintf(stderr, "usage: msaa_probe tree TITLE | watch TITLE [COUNT]\n");
        return 2;
    }
    if (FAILED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return 1;
    int status = 1;
    if (HWND window = FindTopLevel(Arguments[2])) {
        if (mode == L"watch") {
            status = Watch(window, expected);
        } else if (TComPtr<IAccessible> client = ClientOf(window)) {
            std::printf("%s\n", Describe(Node{client, CHILDID_SELF}, 0).c_str());
            status = 0;
        }
    }
    ::CoUninitialize();
    return status;
}
