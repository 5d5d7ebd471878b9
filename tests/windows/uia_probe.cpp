// Reads a window through UI Automation's client, as Narrator does, from a process of its own,
// and prints what it found as JSON:
//
//     uia_probe TITLE    {"form": the element of the top-level window titled TITLE with the
//                        elements under it, "child_windows": the element of each of its child
//                        windows, read from the window itself}
//
// Each element with its name, control type, live setting (null when it has none) and place.
// Exits with 3 when the system has no UI Automation client to make.

#include "ProbeJson.hpp"
#include "Win32Com.hpp"

#include <uiautomation.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int NoUiAutomation = 3;
// Deep enough for the window, its client area and the controls on it, under any frame.
constexpr int MostDepth = 4;

// A number property as JSON: null when the element does not have it. Read without the default
// the client would fall back on, so that a property the window never gave reads as missing.
std::string NumberProperty(IUIAutomationElement& Element, PROPERTYID Id)
{
    TVariant value;
    if (FAILED(Element.GetCurrentPropertyValueEx(Id, TRUE, value.Receive())) ||
        value.Get().vt != VT_I4)
        return "null";
    return std::to_string(value.Get().lVal);
}

std::string Describe(IUIAutomationTreeWalker& Walker, IUIAutomationElement& Element, int Depth)
{
    TBstr name;
    CONTROLTYPEID controlType = 0;
    RECT rect{};
    JsonObject result;
    result.Field("name", SUCCEEDED(Element.get_CurrentName(name.Receive())) ? QuotedBstr(name.Get())
                                                                            : "null");
    result.Field("control_type", SUCCEEDED(Element.get_CurrentControlType(&controlType))
                                     ? std::to_string(controlType)
                                     : "null");
    result.Field("live_setting", NumberProperty(Element, UIA_LiveSettingPropertyId));
    result.Field("rect", SUCCEEDED(Element.get_CurrentBoundingRectangle(&rect))
                             ? List({std::to_string(rect.left), std::to_string(rect.top),
                                     std::to_string(rect.right - rect.left),
                                     std::to_string(rect.bottom - rect.top)})
                             : "null");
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

int Read(const std::wstring& Title)
{
    TComPtr<IUIAutomation> automation;
    const HRESULT made = ::CoCreateInstance(CLSID_CUIAutomation, nullptr, CLSCTX_INPROC_SERVER,
                                            __uuidof(IUIAutomation), automation.ReceiveVoid());
    if (FAILED(made)) {
        std::fprintf(stderr, "CoCreateInstance(CLSID_CUIAutomation) failed: 0x%08lx\n",
                     static_cast<unsigned long>(made));
        return NoUiAutomation;
    }
    // The raw view: every element, as a walker on the condition that always holds gives it
    // (Wine's client has no ready-made raw view walker).
    TComPtr<IUIAutomationCondition> everything;
    TComPtr<IUIAutomationTreeWalker> walker;
    if (FAILED(automation->CreateTrueCondition(everything.Receive())) ||
        FAILED(automation->CreateTreeWalker(everything.Get(), walker.Receive())) || !walker) {
        std::fprintf(stderr, "no tree walker\n");
        return 1;
    }
    HWND window = ::FindWindowW(nullptr, Title.c_str());
    if (window == nullptr) {
        std::fprintf(stderr, "no window titled as asked\n");
        return 1;
    }
    const auto element = [&](HWND Window) {
        TComPtr<IUIAutomationElement> found;
        const HRESULT result = automation->ElementFromHandle(Window, found.Receive());
        return SUCCEEDED(result) && found ? Describe(*walker.Get(), *found.Get(), 0) : Hex(result);
    };
    JsonObject result;
    result.Field("form", element(window));
    std::vector<std::string> children;
    for (HWND child = ::GetWindow(window, GW_CHILD); child != nullptr;
         child = ::GetWindow(child, GW_HWNDNEXT))
        children.push_back(element(child));
    result.Field("child_windows", List(children));
    std::printf("%s\n", result.Text().c_str());
    return 0;
}

} // namespace

int wmain(int Count, wchar_t** Arguments)
{
    if (Count != 2) {
        std::fprintf(stderr, "usage: uia_probe TITLE\n");
        return 2;
    }
    if (FAILED(::CoInitializeEx(nullptr, COINIT_MULTITHREADED)))
        return 1;
    const int status = Read(Arguments[1]);
    ::CoUninitialize();
    return status;
}
