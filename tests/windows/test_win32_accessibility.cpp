#include "ProgramRun.hpp"
#include "Win32Accessibility.hpp"
#include "Win32Com.hpp"
#include "Win32Session.hpp"
#include "Win32TestSupport.hpp"
#include "support/TempDirectory.hpp"

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const std::wstring Empty = L"Empty picture";
const std::wstring Gray = L"Gray-level picture, 100 by 100 pixels";
const std::wstring Colour = L"Colour picture, 100 by 100 pixels, 24 bits per pixel";

VARIANT Child(long Id)
{
    VARIANT child;
    ::VariantInit(&child);
    child.vt = VT_I4;
    child.lVal = Id;
    return child;
}

std::wstring TextOf(const TBstr& Text)
{
    return Text.Get() == nullptr ? L"(null)" : std::wstring(Text.Get(), ::SysStringLen(Text.Get()));
}

std::wstring Description(IAccessible& Object, long Id)
{
    TBstr text;
    const HRESULT result = Object.get_accDescription(Child(Id), text.Receive());
    return result == S_OK ? TextOf(text) : L"(failed)";
}

// What a screen reader reads of a simple child: role, name, description and screen rectangle.
struct SeenChild
{
    long Role = 0;
    std::wstring Name;
    std::wstring Description;
    RECT Screen{};
    friend bool operator==(const SeenChild& A, const SeenChild& B)
    {
        return A.Role == B.Role && A.Name == B.Name && A.Description == B.Description &&
               ::EqualRect(&A.Screen, &B.Screen);
    }
};

std::ostream& operator<<(std::ostream& Stream, const SeenChild& Child)
{
    std::string name(Child.Name.begin(), Child.Name.end());
    std::string description(Child.Description.begin(), Child.Description.end());
    return Stream << "{role " << Child.Role << ", " << name << ", " << description << ", ["
                  << Child.Screen.left << ", " << Child.Screen.top << ", " << Child.Screen.right
                  << ", " << Child.Screen.bottom << "]}";
}

SeenChild Read(IAccessible& Object, long Id)
{
    SeenChild seen;
    TVariant role;
    TBstr name;
    if (Object.get_accRole(Child(Id), role.Receive()) == S_OK && role.Get().vt == VT_I4)
        seen.Role = role.Get().lVal;
    if (Object.get_accName(Child(Id), name.Receive()) == S_OK)
        seen.Name = TextOf(name);
    seen.Description = Description(Object, Id);
    LONG left = 0, top = 0, width = 0, height = 0;
    if (Object.accLocation(&left, &top, &width, &height, Child(Id)) == S_OK)
        seen.Screen = {left, top, left + width, top + height};
    return seen;
}

RECT OnScreen(HWND Window, RECT Client)
{
    ::MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    return Client;
}

TComPtr<IAccessible> ClientObjectOf(HWND Window)
{
    TComPtr<IAccessible> object;
    EXPECT_EQ(::AccessibleObjectFromWindow(Window, static_cast<DWORD>(OBJID_CLIENT),
                                           __uuidof(IAccessible), object.ReceiveVoid()),
              S_OK);
    return object;
}

// The description changes this thread hears about while it pumps messages, as a screen reader
// hears them.
struct DescriptionChange
{
    HWND Window;
    LONG Object;
    LONG Child;
};
std::vector<DescriptionChange> HeardChanges;

void CALLBACK OnDescriptionChange(HWINEVENTHOOK, DWORD, HWND Window, LONG Object, LONG Child, DWORD,
                                  DWORD)
{
    HeardChanges.push_back({Window, Object, Child});
}

class Win32AccessibilityTest : public ::testing::Test
{
protected:
    TWin32Session FSession;
    TestSupport::TempDirectory FFolder;
};

TEST_F(Win32AccessibilityTest, TheFormReadsAsTwoPicturesAndTheButtonsWindowAndAnnouncesAChange)
{
    TComPtr<IAccessible> kept;
    const int result = RunProgram([&] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        TComPtr<IAccessible> client = ClientObjectOf(form);
        ASSERT_TRUE(client);
        kept = client;

        TComPtr<IOleWindow> window;
        ASSERT_EQ(client->QueryInterface(__uuidof(IOleWindow), window.ReceiveVoid()), S_OK);
        HWND found = nullptr;
        EXPECT_EQ(window->GetWindow(&found), S_OK);
        EXPECT_EQ(found, form);
        // The client area itself comes from the system's standard object.
        EXPECT_EQ(Read(*client.Get(), CHILDID_SELF).Name, L"Form1");

        LONG count = 0;
        ASSERT_EQ(client->get_accChildCount(&count), S_OK);
        EXPECT_EQ(count, 3);
        EXPECT_EQ(Read(*client.Get(), 1), (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Image_temp", Empty,
                                                     OnScreen(form, {8, 8, 108, 108})}));
        EXPECT_EQ(Read(*client.Get(), 2), (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Image1", Colour,
                                                     OnScreen(form, {8, 168, 108, 268})}));

        // The pictures are simple elements; the button is an object of its own, its window's.
        TComPtr<IDispatch> dispatch;
        EXPECT_EQ(client->get_accChild(Child(1), dispatch.Receive()), S_FALSE);
        EXPECT_FALSE(dispatch);
        ASSERT_EQ(client->get_accChild(Child(3), dispatch.Receive()), S_OK);
        TComPtr<IAccessible> buttonObject;
        ASSERT_EQ(dispatch->QueryInterface(__uuidof(IAccessible), buttonObject.ReceiveVoid()),
                  S_OK);
        HWND buttonWindow = nullptr;
        EXPECT_EQ(::WindowFromAccessibleObject(buttonObject.Get(), &buttonWindow), S_OK);
        EXPECT_EQ(buttonWindow, button);

        HeardChanges.clear();
        HWINEVENTHOOK hook = ::SetWinEventHook(
            EVENT_OBJECT_DESCRIPTIONCHANGE, EVENT_OBJECT_DESCRIPTIONCHANGE, nullptr,
            &OnDescriptionChange, ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        ::SendMessageW(button, BM_CLICK, 0, 0);
        EXPECT_TRUE(PumpUntil([] { return !HeardChanges.empty(); }, "a description change"));
        ::UnhookWinEvent(hook);
        ASSERT_EQ(HeardChanges.size(), 1u);
        EXPECT_EQ(HeardChanges[0].Window, form);
        EXPECT_EQ(HeardChanges[0].Object, OBJID_CLIENT);
        EXPECT_EQ(HeardChanges[0].Child, 1);
        EXPECT_EQ(Description(*client.Get(), 1), Gray);
        EXPECT_EQ(Description(*client.Get(), 2), Colour);
    });
    EXPECT_EQ(result, 0);

    // The form is gone: a client that kept the object gets an answer, not a crash, and its
    // reference is the last one.
    ASSERT_TRUE(kept);
    LONG count = -1;
    EXPECT_EQ(kept->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(kept.Detach()->Release(), 0u);
}

TEST_F(Win32AccessibilityTest, HitTestingAndNavigationFindThePicturesAndTheButton)
{
    const int result = RunProgram([] {
        HWND form = FindForm1();
        ASSERT_NE(form, nullptr);
        HWND button = FindChild(form, L"Button1");
        TComPtr<IAccessible> client = ClientObjectOf(form);
        ASSERT_TRUE(client);

        // What each kind of answer is: a child id, the button's window, or nothing.
        const auto describe = [](HRESULT Result, const TVariant& Value) -> std::wstring {
            if (Result != S_OK)
                return L"result " + std::to_wstring(Result);
            if (Value.Get().vt == VT_I4)
                return L"child " + std::to_wstring(Value.Get().lVal);
            if (Value.Get().vt == VT_DISPATCH) {
                TComPtr<IAccessible> object;
                HWND window = nullptr;
                Value.Get().pdispVal->QueryInterface(__uuidof(IAccessible), object.ReceiveVoid());
                if (object)
                    ::WindowFromAccessibleObject(object.Get(), &window);
                return window != nullptr ? L"window " + WindowText(window) : L"object";
            }
            return L"type " + std::to_wstring(Value.Get().vt);
        };

        struct Hit
        {
            POINT Client;
            std::wstring Expected;
        };
        const Hit hits[] = {
            {{58, 58}, L"child 1"},   {{8, 168}, L"child 2"},   {{107, 267}, L"child 2"},
            {{108, 268}, L"child 0"}, {{400, 400}, L"child 0"}, {{309, 196}, L"window Button1"},
            {{-30, 20}, L"result 1"}, // outside the client area: S_FALSE
        };
        for (const Hit& hit : hits) {
            POINT screen = hit.Client;
            ::ClientToScreen(form, &screen);
            TVariant found;
            const HRESULT answer = client->accHitTest(screen.x, screen.y, found.Receive());
            EXPECT_EQ(describe(answer, found), hit.Expected)
                << "at (" << hit.Client.x << ", " << hit.Client.y << ")";
        }

        struct Step
        {
            long Start;
            long Direction;
            std::wstring Expected;
        };
        const Step steps[] = {
            {CHILDID_SELF, NAVDIR_FIRSTCHILD, L"child 1"},
            {CHILDID_SELF, NAVDIR_LASTCHILD, L"window Button1"},
            {1, NAVDIR_NEXT, L"child 2"},
            {2, NAVDIR_NEXT, L"window Button1"},
            {3, NAVDIR_NEXT, L"result 1"},
            {2, NAVDIR_PREVIOUS, L"child 1"},
            {1, NAVDIR_PREVIOUS, L"result 1"},
            {4, NAVDIR_NEXT, L"result " + std::to_wstring(E_INVALIDARG)},
        };
        for (const Step& step : steps) {
            TVariant end;
            const HRESULT answer =
                client->accNavigate(step.Direction, Child(step.Start), end.Receive());
            EXPECT_EQ(describe(answer, end), step.Expected)
                << "from " << step.Start << " direction " << step.Direction;
        }

        // The focus is on the button, which answers as its window's object.
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == button; }, "Button1 to get the focus"));
        TVariant focus;
        EXPECT_EQ(describe(client->get_accFocus(focus.Receive()), focus), L"window Button1");
    });
    EXPECT_EQ(result, 0);
}

// The object against a window of the test's own, with items it makes up.
class FakeForm final : public TNativeFormEvents
{
public:
    std::vector<TNativeAccessibleItem> Items;

    void NativePaint(TNativeCanvas&, const TNativeRect&) noexcept override {}
    void NativeCloseRequested() noexcept override {}
    void NativeActivated() noexcept override {}
    void NativeFrameChanged(const TNativeRect&) noexcept override {}
    std::vector<TNativeAccessibleItem> NativeAccessibleItems() noexcept override { return Items; }
};

TEST(Win32AccessibleObject, CountsItsReferencesAndAnswersNothingOnceDisconnected)
{
    HWND window = ::CreateWindowExW(0, L"STATIC", L"Plain", WS_OVERLAPPED, 100, 100, 300, 200,
                                    nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    FakeForm form;
    form.Items = {{"Picture", "A picture of nothing", {10, 20, 30, 40}}};
    IAccessible* object = CreateFormAccessible(window, form);
    ASSERT_NE(object, nullptr);

    // One identity for IUnknown, whichever interface it is asked through.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(object));
    EXPECT_EQ(unknown->Release(), 1u);
    void* none = &form;
    EXPECT_EQ(object->QueryInterface(__uuidof(IStream), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);

    // Hidden: the picture says so. Its rectangle is on the screen.
    TVariant state;
    ASSERT_EQ(object->get_accState(Child(1), state.Receive()), S_OK);
    EXPECT_EQ(state.Get().lVal & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(Read(*object, 1), (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Picture", L"A picture of nothing",
                                           OnScreen(window, {10, 20, 40, 60})}));

    // Child ids it does not have, and ids that are no numbers.
    TBstr text;
    for (VARIANT bad : {Child(2), Child(-1)}) {
        EXPECT_EQ(object->get_accName(bad, text.Receive()), E_INVALIDARG);
        EXPECT_EQ(text.Get(), nullptr);
    }
    VARIANT notANumber;
    ::VariantInit(&notANumber);
    EXPECT_EQ(object->get_accName(notANumber, text.Receive()), E_INVALIDARG);
    EXPECT_EQ(object->get_accValue(Child(1), text.Receive()), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(object->accDoDefaultAction(Child(1)), DISP_E_MEMBERNOTFOUND);

    DisconnectFormAccessible(object);
    EXPECT_EQ(object->get_accDescription(Child(1), text.Receive()), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(text.Get(), nullptr);
    LONG left = 1, top = 1, width = 1, height = 1;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, Child(1)), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(left + top + width + height, 0);
    EXPECT_EQ(object->Release(), 0u);
    ::DestroyWindow(window);
}

} // namespace
