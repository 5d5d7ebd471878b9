/*
 * Checks what an assistive client gets from a form's accessibility object, in two settings. One
 * group runs the whole program and questions its real form from a callback inside RunProgram; the
 * other builds the object with CreateFormAccessible over a hidden window and the made-up items of
 * a FakeForm. Helpers turn COM answers into values that compare and print, so one EXPECT_EQ covers
 * a whole answer and a failed call shows up as a mismatch. Events reach the shared HeardChanges
 * list through a hook, so a test has to set the hook before the change and pump messages after it.
 */
#include "AccessibleChild.hpp"
#include "ProgramRun.hpp"
#include "Win32Accessibility.hpp"
#include "Win32Com.hpp"
#include "Win32Driver.hpp"
#include "Win32TestSupport.hpp"
#include "support/TempDirectory.hpp"

#include <windows.h>

#include <oleacc.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <ostream>
#include <string>
#include <vector>

namespace {

// The descriptions expected of the program's pictures. A picture's expected name ends with the
// same text, as in "Image_temp, Empty picture".
const std::wstring Empty = L"Empty picture";
const std::wstring Gray = L"Gray-level picture, 100 by 100 pixels";
const std::wstring Colour = L"Colour picture, 100 by 100 pixels, 24 bits per pixel";

// Keeps a null string apart from an empty one: null reads as "(null)", a string of length zero as
// "". The length comes from the BSTR itself and not from a terminator.
std::wstring TextOf(const TBstr& Text)
{
    return Text.Get() == nullptr ? L"(null)" : std::wstring(Text.Get(), ::SysStringLen(Text.Get()));
}

// S_FALSE counts as failed too, so an object that has no description cannot pass for one whose
// description is empty.
std::wstring Description(IAccessible& Object, long Id)
{
    TBstr text;
    const HRESULT result = Object.get_accDescription(AccessibleChild(Id), text.Receive());
    return result == S_OK ? TextOf(text) : L"(failed)";
}

// What a screen reader reads of a simple child: role, name, description and screen rectangle.
struct SeenChild
{
    // What Read could not get stays at these defaults: role 0, empty texts and an empty rectangle.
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

// Narrows the texts character by character, which is enough for a failure's message; the
// comparison itself uses the wide strings.
std::ostream& operator<<(std::ostream& Stream, const SeenChild& Child)
{
    std::string name(Child.Name.begin(), Child.Name.end());
    std::string description(Child.Description.begin(), Child.Description.end());
    return Stream << "{role " << Child.Role << ", " << name << ", " << description << ", ["
                  << Child.Screen.left << ", " << Child.Screen.top << ", " << Child.Screen.right
                  << ", " << Child.Screen.bottom << "]}";
}

// Asks for each property separately, so one failed call leaves its own field at the default and
// the others still show in the failure's message.
SeenChild Read(IAccessible& Object, long Id)
{
    SeenChild seen;
    TVariant role;
    TBstr name;
    // MSAA lets a role be a string as well as a number, so the variant's type is checked before
    // lVal is read.
    if (Object.get_accRole(AccessibleChild(Id), role.Receive()) == S_OK && role.Get().vt == VT_I4)
        seen.Role = role.Get().lVal;
    if (Object.get_accName(AccessibleChild(Id), name.Receive()) == S_OK)
        seen.Name = TextOf(name);
    seen.Description = Description(Object, Id);
    LONG left = 0, top = 0, width = 0, height = 0;
    // accLocation answers with a width and a height, while RECT holds edges: left 110 and width 30
    // give right 140.
    if (Object.accLocation(&left, &top, &width, &height, AccessibleChild(Id)) == S_OK)
        seen.Screen = {left, top, left + width, top + height};
    return seen;
}

// Client is a copy, converted in place as two points, its top left and bottom right corners. With
// the client area's origin at (100, 130) on the screen, {8, 8, 108, 108} becomes {108, 138, 208,
// 238}.
RECT OnScreen(HWND Window, RECT Client)
{
    ::MapWindowPoints(Window, nullptr, reinterpret_cast<POINT*>(&Client), 2);
    return Client;
}

// Uses EXPECT because ASSERT needs a function returning void. After a failure the pointer comes
// back empty, so callers assert on it before they use it.
TComPtr<IAccessible> ClientObjectOf(HWND Window)
{
    TComPtr<IAccessible> object;
    EXPECT_EQ(::AccessibleObjectFromWindow(Window, static_cast<DWORD>(OBJID_CLIENT),
                                           __uuidof(IAccessible), object.ReceiveVoid()),
              S_OK);
    return object;
}

// EVENT_OBJECT_LIVEREGIONCHANGED, as Microsoft documents it (WinUser.h's event constants).
constexpr DWORD LiveRegionChanged = 0x8019;

// The name, description and live-region changes this thread hears about while it pumps messages, as
// a screen reader hears them.
struct HeardChange
{
    // OnChange and the expected lists fill these fields by position, so their order matters:
    // swapping Object and Child, both LONG, would still compile.
    DWORD Event;
    HWND Window;
    LONG Object;
    LONG Child;
    friend bool operator==(const HeardChange&, const HeardChange&) = default;
};

// Switches back to decimal after the event number; the stream would otherwise print the object and
// child ids in hexadecimal too.
std::ostream& operator<<(std::ostream& Stream, const HeardChange& Change)
{
    return Stream << "{event 0x" << std::hex << Change.Event << std::dec << ", window "
                  << Change.Window << ", object " << Change.Object << ", child " << Change.Child
                  << "}";
}

// Global because a WinEvent callback gets no pointer of the caller's. It keeps its contents
// between uses, so a test clears it before it listens.
std::vector<HeardChange> HeardChanges;

// An out-of-context hook delivers its events through the message loop of the thread that set it.
// This therefore runs on the test's own thread while PumpUntil handles messages, and the list
// needs no lock.
void CALLBACK OnChange(HWINEVENTHOOK, DWORD Event, HWND Window, LONG Object, LONG Child, DWORD,
                       DWORD)
{
    // The hook covers a range of event numbers, with others such as value changes between the
    // wanted ones, so those are dropped here.
    if (Event == EVENT_OBJECT_NAMECHANGE || Event == EVENT_OBJECT_DESCRIPTIONCHANGE ||
        Event == LiveRegionChanged)
        HeardChanges.push_back({Event, Window, Object, Child});
}

// The annotation service as the program finds it through COM, recording what it is asked to
// mark and to clear; registered for the thread's apartment while the object lives.
class RecordedAnnotations final : public IAccPropServices, public IClassFactory
{
public:
    // One property of one element of a window, as set or cleared.
    struct Mark
    {
        HWND Window;
        DWORD Object;
        DWORD Child;
        // The property's GUID in its braced text form, so that a failure's message can show it.
        std::wstring Property;
        std::wstring Value; // "VT_I4 n", or empty for a clearing
        friend bool operator==(const Mark&, const Mark&) = default;
    };

    // Both lists keep the order of the calls and are compared whole, so a repeated or reordered
    // call fails the test as well as a missing one.
    std::vector<Mark> Set;
    std::vector<Mark> Cleared;

    // While registered, this object is the class factory COM finds in this apartment for
    // CLSID_AccPropServices, ahead of the system's own. COM must already be initialised on the
    // thread, so a ComApartment has to be constructed first.
    RecordedAnnotations()
    {
        EXPECT_EQ(::CoRegisterClassObject(CLSID_AccPropServices, static_cast<IClassFactory*>(this),
                                          CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &FCookie),
                  S_OK);
    }
    // Has to run while COM is still initialised. Locals are destroyed in reverse order, so
    // declaring this object after the ComApartment is enough.
    ~RecordedAnnotations() { ::CoRevokeClassObject(FCookie); }
    RecordedAnnotations(const RecordedAnnotations&) = delete;
    RecordedAnnotations& operator=(const RecordedAnnotations&) = delete;

    // Both bases derive from IUnknown, so the casts pick which base's pointer to hand out.
    // IUnknown always goes through IAccPropServices, which gives the object one identity. No
    // reference is added, because the object does not count them.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) override
    {
        if (::IsEqualIID(Iid, IID_IUnknown) || ::IsEqualIID(Iid, IID_IAccPropServices))
            *Object = static_cast<IAccPropServices*>(this);
        else if (::IsEqualIID(Iid, IID_IClassFactory))
            *Object = static_cast<IClassFactory*>(this);
        else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        return S_OK;
    }
    // Lives on the test's stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    // The count is a constant above zero and nothing is deleted, so the recorded marks can still
    // be read after the program has released its pointers.
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    // Factory and product are the same object, so whatever instances the program creates, their
    // calls land in the same two lists.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* Outer, REFIID Iid, void** Object) override
    {
        return Outer != nullptr ? CLASS_E_NOAGGREGATION : QueryInterface(Iid, Object);
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    HRESULT STDMETHODCALLTYPE SetHwndProp(HWND Window, DWORD Object, DWORD Child,
                                          MSAAPROPID Property, VARIANT Value) override
    {
        // A value of another type is recorded by its number, for example "type 8" for a BSTR, so a
        // property set with the wrong type fails the comparison instead of being misread as an
        // integer.
        std::wstring value = L"type " + std::to_wstring(Value.vt);
        if (Value.vt == VT_I4)
            value = L"VT_I4 " + std::to_wstring(Value.lVal);
        Set.push_back({Window, Object, Child, Text(Property), value});
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ClearHwndProps(HWND Window, DWORD Object, DWORD Child,
                                             const MSAAPROPID* Properties, int Count) override
    {
        // One call can clear several properties; each gets a Mark of its own, with an empty value.
        for (int i = 0; i < Count; ++i)
            Cleared.push_back({Window, Object, Child, Text(Properties[i]), {}});
        return S_OK;
    }

    // What the program has no business calling.
    HRESULT STDMETHODCALLTYPE SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int,
                                            IAccPropServer*, AnnoScope) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropStr(HWND, DWORD, DWORD, MSAAPROPID, LPCWSTR) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int,
                                                IAccPropServer*, AnnoScope) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*,
                                                          DWORD*) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int,
                                                 IAccPropServer*, AnnoScope) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override
    {
        return Unexpected();
    }
    HRESULT STDMETHODCALLTYPE DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*,
                                                           DWORD*) override
    {
        return Unexpected();
    }

private:
    static std::wstring Text(const GUID& Id)
    {
        // A GUID's text takes 38 characters with its braces and hyphens, and a terminator makes
        // 39, so 40 is enough. StringFromGUID2 writes nothing when the buffer is too small.
        wchar_t text[40] = {};
        ::StringFromGUID2(Id, text, 40);
        return text;
    }
    static HRESULT Unexpected()
    {
        // ADD_FAILURE marks the test as failed but does not leave the function, so the program
        // still gets an ordinary error code and the run can finish.
        ADD_FAILURE() << "an annotation call the program should not make";
        return E_NOTIMPL;
    }

    // Identifies the registration that the constructor made, for the destructor to revoke.
    DWORD FCookie = 0;
};

// Property is a GUID's text and Value a type with a number, plain ASCII both, so narrowing them
// loses nothing.
std::ostream& operator<<(std::ostream& Stream, const RecordedAnnotations::Mark& Mark)
{
    return Stream << "{window " << Mark.Window << ", object " << Mark.Object << ", child "
                  << Mark.Child << ", " << std::string(Mark.Property.begin(), Mark.Property.end())
                  << ", " << std::string(Mark.Value.begin(), Mark.Value.end()) << "}";
}

// COM on the test's thread, in the apartment the program's window thread uses.
class ComApartment
{
public:
    // SUCCEEDED also accepts S_FALSE, which means that the thread was already initialised. That
    // counts as an initialisation too and needs its own CoUninitialize, which the destructor
    // makes.
    ComApartment() { EXPECT_TRUE(SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    ~ComApartment() { ::CoUninitialize(); }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
};

class Win32AccessibilityTest : public ::testing::Test
{
protected:
    // Part of the fixture, which gtest makes anew for each test, so the session is there before
    // RunProgram starts and lasts until the test body has ended.
    TWin32Session FSession;
    TestSupport::TempDirectory FFolder;
};

TEST_F(Win32AccessibilityTest, TheFormReadsAsTwoPicturesAndTheButtonsWindowAndAnnouncesAChange)
{
    // Declared outside the callback so that its reference outlives the form. The callback's own
    // pointers are gone when it returns, which leaves this one to be the last.
    TComPtr<IAccessible> kept;
    // An ASSERT that fails in here leaves the callback, not the test, so the checks after
    // RunProgram are still reached.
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
        // Two pictures and the button, which are children 1, 2 and 3 in that order.
        EXPECT_EQ(count, 3);
        // Each name says what the picture shows too: UI Automation's proxy reads the name, not
        // the description, and a screen reader speaks it for a live-region change.
        EXPECT_EQ(Read(*client.Get(), 1), (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Image_temp, " + Empty,
                                                     Empty, OnScreen(form, {8, 8, 108, 108})}));
        // The picture is 100 by 100 pixels at (8, 168), so its right and bottom edges are 108 and
        // 268.
        EXPECT_EQ(Read(*client.Get(), 2), (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Image1, " + Colour,
                                                     Colour, OnScreen(form, {8, 168, 108, 268})}));

        // The pictures are simple elements; the button is an object of its own, its window's.
        TComPtr<IDispatch> dispatch;
        // S_FALSE with no object is how MSAA says that a child is a simple element: the client
        // goes on asking the parent, passing the child's id.
        EXPECT_EQ(client->get_accChild(AccessibleChild(1), dispatch.Receive()), S_FALSE);
        EXPECT_FALSE(dispatch);
        ASSERT_EQ(client->get_accChild(AccessibleChild(3), dispatch.Receive()), S_OK);
        TComPtr<IAccessible> buttonObject;
        ASSERT_EQ(dispatch->QueryInterface(__uuidof(IAccessible), buttonObject.ReceiveVoid()),
                  S_OK);
        HWND buttonWindow = nullptr;
        EXPECT_EQ(::WindowFromAccessibleObject(buttonObject.Get(), &buttonWindow), S_OK);
        EXPECT_EQ(buttonWindow, button);

        // The new picture changes Image_temp's name and description, and its live region, so
        // that a screen reader reads it out though the focus stays on the button.
        HeardChanges.clear();
        // The range runs from the name change up to the live-region change and is limited to this
        // process. The hook must be in place before the click, or the changes would go unheard.
        // Being out of context, the events wait until messages are pumped.
        HWINEVENTHOOK hook =
            ::SetWinEventHook(EVENT_OBJECT_NAMECHANGE, LiveRegionChanged, nullptr, &OnChange,
                              ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
        ASSERT_NE(hook, nullptr);
        ::SendMessageW(button, BM_CLICK, 0, 0);
        // Waits for three events or more; the exact comparison below then also fails if an
        // unwanted one came among them.
        EXPECT_TRUE(PumpUntil([] { return HeardChanges.size() >= 3; },
                              "a name, a description and a live-region change"));
        ::UnhookWinEvent(hook);
        // The order counts: the name and the description have changed before the live region is
        // announced. Everything names child 1, so the click raises no such event for Image1.
        EXPECT_EQ(HeardChanges, (std::vector<HeardChange>{
                                    {EVENT_OBJECT_NAMECHANGE, form, OBJID_CLIENT, 1},
                                    {EVENT_OBJECT_DESCRIPTIONCHANGE, form, OBJID_CLIENT, 1},
                                    {LiveRegionChanged, form, OBJID_CLIENT, 1},
                                }));
        EXPECT_EQ(Description(*client.Get(), 1), Gray);
        EXPECT_EQ(Description(*client.Get(), 2), Colour);
    });
    EXPECT_EQ(result, 0);

    // The form is gone: a client that kept the object gets an answer, not a crash, and its
    // reference is the last one.
    ASSERT_TRUE(kept);
    LONG count = -1;
    // The object outlives its window, and says that it is disconnected instead of reaching for a
    // form that no longer exists.
    EXPECT_EQ(kept->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    // Detach hands the pointer over without releasing it, so the count Release returns can be
    // checked and the smart pointer does not release again. Zero shows that neither the program
    // nor the callback still holds a reference.
    EXPECT_EQ(kept.Detach()->Release(), 0u);
}

TEST_F(Win32AccessibilityTest, EachPictureIsAPoliteLiveRegionWhileTheFormIsThere)
{
    // The LiveSetting property, as Microsoft documents it (UIAutomationClient.h), set to Polite.
    const std::wstring liveSetting = L"{C12BCD8E-2A8E-4950-8AE7-3625111D58EB}";
    // Written the way SetHwndProp records an integer, type first and then the number.
    const std::wstring polite = L"VT_I4 1";
    // Comes before the annotations so that it is destroyed after them; their registration needs
    // COM on this thread at both ends.
    ComApartment apartment;
    RecordedAnnotations annotations;
    // Kept outside the callback because the clearings are compared after the window is gone. By
    // then it serves as a value to compare, not as a live window.
    HWND form = nullptr;
    const int result = RunProgram([&] {
        form = FindForm1();
        ASSERT_NE(form, nullptr);
        // Nothing is marked before a client asks: without one the program loads no COM.
        EXPECT_TRUE(annotations.Set.empty());
        // Asks twice in a row. The expected list still has one mark for each picture, so a second
        // request must not mark them again, and the button gets none.
        ASSERT_TRUE(ClientObjectOf(form));
        ASSERT_TRUE(ClientObjectOf(form));
        EXPECT_EQ(annotations.Set, (std::vector<RecordedAnnotations::Mark>{
                                       {form, DWORD(OBJID_CLIENT), 1, liveSetting, polite},
                                       {form, DWORD(OBJID_CLIENT), 2, liveSetting, polite},
                                   }));
        EXPECT_TRUE(annotations.Cleared.empty());
    });
    EXPECT_EQ(result, 0);
    // The marks come off with the form.
    EXPECT_EQ(annotations.Cleared, (std::vector<RecordedAnnotations::Mark>{
                                       {form, DWORD(OBJID_CLIENT), 1, liveSetting, {}},
                                       {form, DWORD(OBJID_CLIENT), 2, liveSetting, {}},
                                   }));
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
            // S_FALSE, which MSAA uses for "nothing there", has the value 1 and so reads "result
            // 1".
            if (Result != S_OK)
                return L"result " + std::to_wstring(Result);
            if (Value.Get().vt == VT_I4)
                return L"child " + std::to_wstring(Value.Get().lVal);
            if (Value.Get().vt == VT_DISPATCH) {
                // The button's object is identified by the window it belongs to. If it offers no
                // IAccessible or leads to no window, the answer reads "object" and matches none of
                // the expected texts.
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
        // (8, 168) and (107, 267) are the first and last pixels of Image1, and (108, 268) is just
        // past its corner, so the right and bottom edges are exclusive. "child 0" is CHILDID_SELF:
        // the point is in the form but on none of its children.
        const Hit hits[] = {
            {{58, 58}, L"child 1"},   {{8, 168}, L"child 2"},   {{107, 267}, L"child 2"},
            {{108, 268}, L"child 0"}, {{400, 400}, L"child 0"}, {{309, 196}, L"window Button1"},
            {{-30, 20}, L"result 1"}, // outside the client area: S_FALSE
        };
        for (const Hit& hit : hits) {
            // Converts a copy, since accHitTest takes screen coordinates while the failure's
            // message prints the client ones.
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
        // The children go 1, 2, 3 and do not wrap round: going on from 3 or back from 1 gives
        // S_FALSE, "result 1". Id 4 does not exist, which is an error and not an end:
        // E_INVALIDARG, printed as the signed number -2147024809.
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
                client->accNavigate(step.Direction, AccessibleChild(step.Start), end.Receive());
            EXPECT_EQ(describe(answer, end), step.Expected)
                << "from " << step.Start << " direction " << step.Direction;
        }

        // The focus is on the button, which answers as its window's object.
        ASSERT_TRUE(PumpUntil([&] { return ::GetFocus() == button; }, "Button1 to get the focus"));
        TVariant focus;
        // describe takes focus by reference, so it sees what get_accFocus stored, whichever of the
        // two arguments is evaluated first.
        EXPECT_EQ(describe(client->get_accFocus(focus.Receive()), focus), L"window Button1");
    });
    EXPECT_EQ(result, 0);
}

// The object against a window of the test's own, with items it makes up.
class FakeForm final : public TNativeFormEvents
{
public:
    // A test sets these; NativeAccessibleItems returns a copy each time it is asked.
    std::vector<TNativeAccessibleItem> Items;

    // Apart from the items, the form's events do nothing here or answer with default values.
    void NativePaint(TNativeCanvas&, const TNativeRect&) noexcept override {}
    void NativeCloseRequested() noexcept override {}
    void NativeActivated() noexcept override {}
    void NativeFrameChanged(const TNativeRect&) noexcept override {}
    std::vector<TNativeAccessibleItem> NativeAccessibleItems() noexcept override { return Items; }
    TNativeFormFit NativeFitAt(int) noexcept override { return {}; }
    TNativeFormFit NativeDensityChanged(int) noexcept override { return {}; }
};

// A late-bound call of a property by its name, as a script makes it: its value as text, or what
// went wrong.
std::wstring CallByName(IDispatch& Object, const wchar_t* Name, std::vector<VARIANT> Arguments)
{
    // GetIDsOfNames takes its names as non-const pointers although they are input to it, hence the
    // cast.
    LPOLESTR name = const_cast<LPOLESTR>(Name);
    DISPID id = 0;
    const HRESULT found = Object.GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
    // The id is part of the text so that a test can also check what a failed lookup stored there;
    // it starts at 0, while DISPID_UNKNOWN is -1.
    if (found != S_OK)
        return L"name result " + std::to_wstring(found) + L", id " + std::to_wstring(id);
    // Invoke expects its arguments last to first. The calls here pass one at most, so the vector
    // goes in as it is; a call with two would have to list them reversed.
    DISPPARAMS parameters{Arguments.data(), nullptr, static_cast<UINT>(Arguments.size()), 0};
    TVariant value;
    // The caller owns the three strings Invoke may put in here. Zeroing them first lets them be
    // freed whatever Invoke answers, since SysFreeString ignores null.
    EXCEPINFO exception{};
    UINT wrong = 0;
    const HRESULT invoked = Object.Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                          &parameters, value.Receive(), &exception, &wrong);
    ::SysFreeString(exception.bstrSource);
    ::SysFreeString(exception.bstrDescription);
    ::SysFreeString(exception.bstrHelpFile);
    // The member's own failure code is in scode, so accName for a missing child reads "exception
    // -2147024809" and stays distinct from a failure of Invoke itself.
    if (invoked == DISP_E_EXCEPTION)
        return L"exception " + std::to_wstring(exception.scode);
    if (invoked != S_OK)
        return L"result " + std::to_wstring(invoked);
    if (value.Get().vt == VT_BSTR)
        return std::wstring(value.Get().bstrVal, ::SysStringLen(value.Get().bstrVal));
    if (value.Get().vt == VT_I4)
        return L"VT_I4 " + std::to_wstring(value.Get().lVal);
    return L"type " + std::to_wstring(value.Get().vt);
}

// HKEY_CLASSES_ROOT, as this process sees it, is an empty key while the object lives: no type
// library is registered.
class ClassesHidden
{
public:
    ClassesHidden()
    {
        EXPECT_EQ(::RegCreateKeyExW(HKEY_CURRENT_USER, Key, 0, nullptr, REG_OPTION_VOLATILE,
                                    KEY_ALL_ACCESS, nullptr, &FEmpty, nullptr),
                  ERROR_SUCCESS);
        // Redirects the root for this process alone; other programs go on seeing the real classes.
        EXPECT_EQ(::RegOverridePredefKey(HKEY_CLASSES_ROOT, FEmpty), ERROR_SUCCESS);
    }
    // Passing null puts the real root back, and this comes first so that the process is not left
    // with a root whose key is closed. The key is then closed and deleted by its path.
    ~ClassesHidden()
    {
        ::RegOverridePredefKey(HKEY_CLASSES_ROOT, nullptr);
        ::RegCloseKey(FEmpty);
        ::RegDeleteKeyW(HKEY_CURRENT_USER, Key);
    }
    ClassesHidden(const ClassesHidden&) = delete;
    ClassesHidden& operator=(const ClassesHidden&) = delete;

private:
    static constexpr const wchar_t* Key = L"Software\\graylevel tests: no classes";
    HKEY FEmpty = nullptr;
};

// A hidden window of the test's own, with one made-up picture.
class Win32AccessibleObject : public ::testing::Test
{
protected:
    Win32AccessibleObject()
    {
        // The rectangle is left, top, width and height, in client coordinates. Its edges are
        // therefore {10, 20, 40, 60}, which is what the tests map to the screen.
        FForm.Items = {{"Picture", "A picture of nothing", {10, 20, 30, 40}}};
    }
    ~Win32AccessibleObject() override { ::DestroyWindow(FWindow); }

    // Created without WS_VISIBLE, which is why the picture's state must include invisible.
    // Creation can fail, so each test first asserts that the window exists.
    HWND FWindow = ::CreateWindowExW(0, L"STATIC", L"Plain", WS_OVERLAPPED, 100, 100, 300, 200,
                                     nullptr, nullptr, nullptr, nullptr);
    FakeForm FForm;
};

TEST_F(Win32AccessibleObject, CountsItsReferencesAndAnswersNothingOnceDisconnected)
{
    ASSERT_NE(FWindow, nullptr);
    // A raw pointer, so that the counts AddRef and Release return can be followed by hand. It
    // starts with one reference, which the test owns.
    IAccessible* object = CreateFormAccessible(FWindow, FForm);
    ASSERT_NE(object, nullptr);

    // One identity for IUnknown, whichever interface it is asked through.
    IUnknown* unknown = nullptr;
    ASSERT_EQ(object->QueryInterface(__uuidof(IUnknown), reinterpret_cast<void**>(&unknown)), S_OK);
    EXPECT_EQ(unknown, static_cast<IUnknown*>(object));
    // Back to 1, the reference from the creation, so QueryInterface added exactly one.
    EXPECT_EQ(unknown->Release(), 1u);
    // Starts as something other than null, so the check below shows that a refused QueryInterface
    // clears the pointer.
    void* none = &FForm;
    EXPECT_EQ(object->QueryInterface(__uuidof(IStream), &none), E_NOINTERFACE);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);

    // Hidden: the picture says so. Its rectangle is on the screen.
    TVariant state;
    ASSERT_EQ(object->get_accState(AccessibleChild(1), state.Receive()), S_OK);
    // Masks out the one bit in question, so other state flags may be set as well.
    EXPECT_EQ(state.Get().lVal & STATE_SYSTEM_INVISIBLE, STATE_SYSTEM_INVISIBLE);
    EXPECT_EQ(Read(*object, 1),
              (SeenChild{ROLE_SYSTEM_GRAPHIC, L"Picture, A picture of nothing",
                         L"A picture of nothing", OnScreen(FWindow, {10, 20, 40, 60})}));

    // Child ids it does not have, and ids that are no numbers.
    TBstr text;
    // The ids just past the single picture and below zero are both refused, and no text is handed
    // out with the error.
    for (VARIANT bad : {AccessibleChild(2), AccessibleChild(-1)}) {
        EXPECT_EQ(object->get_accName(bad, text.Receive()), E_INVALIDARG);
        EXPECT_EQ(text.Get(), nullptr);
    }
    // VariantInit leaves it VT_EMPTY. Passed directly like this it is an error, not another way of
    // writing id 0.
    VARIANT notANumber;
    ::VariantInit(&notANumber);
    EXPECT_EQ(object->get_accName(notANumber, text.Receive()), E_INVALIDARG);
    EXPECT_EQ(object->get_accValue(AccessibleChild(1), text.Receive()), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(object->accDoDefaultAction(AccessibleChild(1)), DISP_E_MEMBERNOTFOUND);

    // Cuts the object off from the window and the form, but the test's reference stays, so the
    // object can still be called.
    DisconnectFormAccessible(object);
    EXPECT_EQ(object->get_accDescription(AccessibleChild(1), text.Receive()), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(text.Get(), nullptr);
    // These start at 1 because untouched values would add up to 4; the sum of 0 shows that they
    // were cleared despite the error.
    LONG left = 1, top = 1, width = 1, height = 1;
    EXPECT_EQ(object->accLocation(&left, &top, &width, &height, AccessibleChild(1)),
              CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(left + top + width + height, 0);
    EXPECT_EQ(object->Release(), 0u);
}

// A late-bound client: each member by the DISPID its name gives, as a script calls it.
TEST_F(Win32AccessibleObject, AnswersLateBoundCallsByNameThroughTheTypeLibrary)
{
    ASSERT_NE(FWindow, nullptr);
    // The smart pointer takes over the reference that comes with the new object.
    TComPtr<IAccessible> object(CreateFormAccessible(FWindow, FForm));
    ASSERT_TRUE(object);
    IDispatch& dispatch = *object.Get();

    UINT count = 0;
    EXPECT_EQ(dispatch.GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);

    // Read through the interface directly, to be the expected answer of the late-bound call that
    // leaves the child id out.
    TBstr ownName;
    ASSERT_EQ(object->get_accName(AccessibleChild(CHILDID_SELF), ownName.Receive()), S_OK);

    struct Case
    {
        const wchar_t* Name;
        std::vector<VARIANT> Arguments;
        std::wstring Expected;
    };
    // The calls go through CallByName, so expected values have its text form: the graphic role,
    // 40, reads "VT_I4 40", and the child count "VT_I4 1" for the one picture.
    const Case cases[] = {
        {L"accName", {AccessibleChild(1)}, L"Picture, A picture of nothing"},
        // Names are matched regardless of case.
        {L"ACCNAME", {AccessibleChild(1)}, L"Picture, A picture of nothing"},
        {L"accDescription", {AccessibleChild(1)}, L"A picture of nothing"},
        {L"accRole", {AccessibleChild(1)}, L"VT_I4 " + std::to_wstring(ROLE_SYSTEM_GRAPHIC)},
        {L"accChildCount", {}, L"VT_I4 1"},
        // Left out, the optional child id is the object itself.
        {L"accName", {}, TextOf(ownName)},
        // A failure of the member arrives as the exception the type library makes of it.
        {L"accName", {AccessibleChild(2)}, L"exception " + std::to_wstring(E_INVALIDARG)},
        {L"accNothing",
         {},
         L"name result " + std::to_wstring(DISP_E_UNKNOWNNAME) + L", id " +
             std::to_wstring(DISPID_UNKNOWN)},
    };
    for (const Case& each : cases)
        EXPECT_EQ(CallByName(dispatch, each.Name, each.Arguments), each.Expected)
            << std::string(each.Name, each.Name + std::wcslen(each.Name)) << " with "
            << each.Arguments.size() << " arguments";

    // Names only through the default interface.
    LPOLESTR name = const_cast<LPOLESTR>(L"accName");
    DISPID id = 0;
    // The interface parameter is reserved and has to be IID_NULL, so even the object's own
    // interface id is refused.
    EXPECT_EQ(dispatch.GetIDsOfNames(__uuidof(IAccessible), &name, 1, LOCALE_USER_DEFAULT, &id),
              DISP_E_UNKNOWNINTERFACE);

    DisconnectFormAccessible(object.Get());
    // The failure comes from the name lookup already, so Invoke is not reached. The id must have
    // been set to DISPID_UNKNOWN, not left at the 0 that CallByName starts with.
    EXPECT_EQ(CallByName(dispatch, L"accName", {AccessibleChild(1)}),
              L"name result " + std::to_wstring(CO_E_OBJNOTCONNECTED) + L", id " +
                  std::to_wstring(DISPID_UNKNOWN));
}

TEST_F(Win32AccessibleObject, FindsTheTypeLibraryInOleaccItselfWhereItIsNotRegistered)
{
    ASSERT_NE(FWindow, nullptr);
    // Has to come before the object is created and last until the final call, so that everything
    // between runs without the registered classes.
    ClassesHidden hidden;
    // LIBID_Accessibility, version 1.1, as oleacc.h gives it.
    GUID library{};
    ASSERT_EQ(::IIDFromString(L"{1EA4DBF0-3C3B-11CF-810C-00AA00389B71}", &library), S_OK);
    TComPtr<ITypeLib> registered;
    // Confirms that hiding the classes worked; without this check the rest could pass by way of
    // the registered library.
    ASSERT_EQ(::LoadRegTypeLib(library, 1, 1, LOCALE_NEUTRAL, registered.Receive()),
              TYPE_E_LIBNOTREGISTERED);

    TComPtr<IAccessible> object(CreateFormAccessible(FWindow, FForm));
    ASSERT_TRUE(object);
    UINT count = 0;
    EXPECT_EQ(object->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 1u);
    // A complete call by name, since a count of 1 alone would not show that the type information
    // can be used.
    EXPECT_EQ(CallByName(*object.Get(), L"accName", {AccessibleChild(1)}),
              L"Picture, A picture of nothing");
}

} // namespace
