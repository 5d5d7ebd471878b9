#include "Win32Accessibility.hpp"

#include "Win32AccessibleDispatch.hpp"
#include "Win32Com.hpp"
#include "Win32Handles.hpp"

#include <oleacc.h>

#include <atomic>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Interface identifiers come from __uuidof throughout: mingw-w64's import library for oleacc
// lists IID_IAccessible as an entry point of the DLL, so that name links to a jump stub, not
// to the identifier.

namespace {

// What a child id names.
struct TChild
{
    enum class TKind
    {
        Self,
        Item,
        Window,
    };
    TKind Kind = TKind::Self;
    TNativeAccessibleItem Item;
    HWND Window = nullptr;
};

VARIANT ChildVariant(long ChildId) noexcept
{
    VARIANT result{};
    result.vt = VT_I4;
    result.lVal = ChildId;
    return result;
}

// S_OK and a new BSTR, or E_OUTOFMEMORY.
HRESULT ReturnText(const std::string& Text, BSTR* Result)
{
    const std::wstring wide = WideFromUtf8(Text);
    *Result = ComLibraries().SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    return *Result != nullptr ? S_OK : E_OUTOFMEMORY;
}

// A windowless control's name says what it shows as well. UI Automation, which Narrator is a
// client of, sees an MSAA object through its proxy: the name becomes the Name property, which is
// what a screen reader reads out for a live-region change, while the description reaches only
// the LegacyIAccessible pattern, which no screen reader reads for one.
std::string SpokenName(const TNativeAccessibleItem& Item)
{
    if (Item.Description.empty())
        return Item.Name;
    return Item.Name + ", " + Item.Description;
}

template <typename TOut> void Clear(TOut* Out) noexcept
{
    if constexpr (std::is_same_v<TOut, VARIANT>)
        *Out = VARIANT{};
    else if constexpr (std::is_same_v<TOut, LONG>)
        *Out = 0;
    else
        *Out = nullptr;
}

// Every method is called by COM, from system frames that no C++ exception may cross: each
// catches inside (Guarded) and is noexcept, so that one that slipped through would end the
// program here rather than unwind through the system.
class TFormClientAccessible final : public IAccessible, public IOleWindow
{
public:
    TFormClientAccessible(HWND Window, TNativeFormEvents& Events, IAccessible* Standard) noexcept
        : FWindow(Window), FEvents(&Events), FStandard(Standard)
    {
    }

    void Disconnect() noexcept
    {
        if (FEvents == nullptr)
            return;
        FEvents = nullptr;
        FStandard.Reset();
        FDispatch.Reset();
        // Drops the references that COM holds for clients in other processes; their next call
        // fails instead of reaching an object whose window is gone.
        ComLibraries().CoDisconnectObject(static_cast<IAccessible*>(this), 0);
    }

    // IUnknown

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID Iid, void** Object) noexcept override
    {
        if (Object == nullptr)
            return E_POINTER;
        if (::IsEqualIID(Iid, __uuidof(IUnknown)) || ::IsEqualIID(Iid, __uuidof(IDispatch)) ||
            ::IsEqualIID(Iid, __uuidof(IAccessible)))
            *Object = static_cast<IAccessible*>(this);
        else if (::IsEqualIID(Iid, __uuidof(IOleWindow)))
            *Object = static_cast<IOleWindow*>(this);
        else {
            *Object = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }

    ULONG STDMETHODCALLTYPE AddRef() noexcept override { return ++FReferences; }

    ULONG STDMETHODCALLTYPE Release() noexcept override
    {
        const ULONG left = --FReferences;
        if (left == 0)
            delete this;
        return left;
    }

    // IDispatch, through oleacc's type library.

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* Count) noexcept override
    {
        if (Count == nullptr)
            return E_POINTER;
        *Count = 0;
        return Guarded([&] {
            *Count = FDispatch.TypeInfoCount();
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT Index, LCID, ITypeInfo** Info) noexcept override
    {
        return Guarded(Info, [&] { return FDispatch.GetTypeInfo(Index, Info); });
    }

    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID Iid, LPOLESTR* Names, UINT Count, LCID,
                                            DISPID* Ids) noexcept override
    {
        if (!::IsEqualIID(Iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        if (Count == 0)
            return S_OK;
        if (Names == nullptr || Ids == nullptr)
            return E_POINTER;
        for (UINT i = 0; i < Count; ++i)
            Ids[i] = DISPID_UNKNOWN;
        return Guarded([&] { return FDispatch.GetIDsOfNames(Names, Count, Ids); });
    }

    HRESULT STDMETHODCALLTYPE Invoke(DISPID Member, REFIID Iid, LCID, WORD Flags,
                                     DISPPARAMS* Parameters, VARIANT* Result, EXCEPINFO* Exception,
                                     UINT* WrongArgument) noexcept override
    {
        if (!::IsEqualIID(Iid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        // The call comes back through the vtable, into the methods below.
        return Guarded([&] {
            return FDispatch.Invoke(*this, Member, Flags, Parameters, Result, Exception,
                                    WrongArgument);
        });
    }

    // IOleWindow: how WindowFromAccessibleObject finds the window without walking up.

    HRESULT STDMETHODCALLTYPE GetWindow(HWND* Window) noexcept override
    {
        return Guarded(Window, [&] {
            *Window = FWindow;
            return S_OK;
        });
    }
    HRESULT STDMETHODCALLTYPE ContextSensitiveHelp(BOOL) noexcept override { return E_NOTIMPL; }

    // IAccessible: the tree.

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** Parent) noexcept override
    {
        return Guarded(Parent, [&] { return FStandard->get_accParent(Parent); });
    }

    HRESULT STDMETHODCALLTYPE get_accChildCount(LONG* Count) noexcept override
    {
        return Guarded(Count, [&] {
            *Count =
                static_cast<LONG>(FEvents->NativeAccessibleItems().size() + ChildWindows().size());
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT ChildId, IDispatch** Child) noexcept override
    {
        return Guarded(Child, [&] {
            const std::optional<TChild> child = Resolve(ChildId);
            if (!child || child->Kind == TChild::TKind::Self)
                return E_INVALIDARG;
            // A windowless control is a simple element: its parent answers for it.
            if (child->Kind == TChild::TKind::Item)
                return S_FALSE;
            return ComLibraries().AccessibleObjectFromWindow(
                child->Window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
                reinterpret_cast<void**>(Child));
        });
    }

    // IAccessible: what each child is.

    HRESULT STDMETHODCALLTYPE get_accName(VARIANT ChildId, BSTR* Name) noexcept override
    {
        return Guarded(Name, [&] {
            return ForChild(
                ChildId,
                [&](const TNativeAccessibleItem& Item) {
                    return ReturnText(SpokenName(Item), Name);
                },
                [&](IAccessible& Object, VARIANT Self) { return Object.get_accName(Self, Name); });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT ChildId,
                                                 BSTR* Description) noexcept override
    {
        return Guarded(Description, [&] {
            return ForChild(
                ChildId,
                [&](const TNativeAccessibleItem& Item) {
                    return ReturnText(Item.Description, Description);
                },
                [&](IAccessible& Object, VARIANT Self) {
                    return Object.get_accDescription(Self, Description);
                });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT ChildId, VARIANT* Role) noexcept override
    {
        return Guarded(Role, [&] {
            return ForChild(
                ChildId,
                [&](const TNativeAccessibleItem&) {
                    *Role = ChildVariant(ROLE_SYSTEM_GRAPHIC);
                    return S_OK;
                },
                [&](IAccessible& Object, VARIANT Self) { return Object.get_accRole(Self, Role); });
        });
    }

    HRESULT STDMETHODCALLTYPE get_accState(VARIANT ChildId, VARIANT* State) noexcept override
    {
        return Guarded(State, [&] {
            return ForChild(
                ChildId,
                [&](const TNativeAccessibleItem&) {
                    LONG state = STATE_SYSTEM_READONLY;
                    if (!::IsWindowVisible(FWindow) || ::IsIconic(FWindow))
                        state |= STATE_SYSTEM_INVISIBLE;
                    *State = ChildVariant(state);
                    return S_OK;
                },
                [&](IAccessible& Object, VARIANT Self) {
                    return Object.get_accState(Self, State);
                });
        });
    }

    // On the screen, as assistive technology measures everything.
    HRESULT STDMETHODCALLTYPE accLocation(LONG* Left, LONG* Top, LONG* Width, LONG* Height,
                                          VARIANT ChildId) noexcept override
    {
        if (Left == nullptr || Top == nullptr || Width == nullptr || Height == nullptr)
            return E_POINTER;
        *Left = *Top = *Width = *Height = 0;
        return Guarded([&] {
            return ForChild(
                ChildId,
                [&](const TNativeAccessibleItem& Item) {
                    const TNativeRect& bounds = Item.Bounds;
                    POINT origin{bounds.Left, bounds.Top};
                    if (!::ClientToScreen(FWindow, &origin))
                        return E_FAIL;
                    *Left = origin.x;
                    *Top = origin.y;
                    *Width = bounds.Width;
                    *Height = bounds.Height;
                    return S_OK;
                },
                [&](IAccessible& Object, VARIANT Self) {
                    return Object.accLocation(Left, Top, Width, Height, Self);
                });
        });
    }

    // IAccessible: what a picture does not have. The client area and the child windows answer
    // for themselves.

    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT ChildId, BSTR* Value) noexcept override
    {
        return ForwardedToObject(Value, ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.get_accValue(Self, Value);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT ChildId, BSTR* Help) noexcept override
    {
        return ForwardedToObject(Help, ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.get_accHelp(Self, Help);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* HelpFile, VARIANT ChildId,
                                               LONG* Topic) noexcept override
    {
        if (Topic == nullptr)
            return E_POINTER;
        *Topic = 0;
        return ForwardedToObject(HelpFile, ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.get_accHelpTopic(HelpFile, Self, Topic);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT ChildId,
                                                      BSTR* Shortcut) noexcept override
    {
        return ForwardedToObject(Shortcut, ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.get_accKeyboardShortcut(Self, Shortcut);
        });
    }

    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT ChildId, BSTR* Action) noexcept override
    {
        return ForwardedToObject(Action, ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.get_accDefaultAction(Self, Action);
        });
    }

    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT ChildId) noexcept override
    {
        return ForwardedToObject(ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.accDoDefaultAction(Self);
        });
    }

    HRESULT STDMETHODCALLTYPE accSelect(LONG Flags, VARIANT ChildId) noexcept override
    {
        return ForwardedToObject(ChildId, [&](IAccessible& Object, VARIANT Self) {
            return Object.accSelect(Flags, Self);
        });
    }

    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) noexcept override
    {
        return DISP_E_MEMBERNOTFOUND;
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) noexcept override
    {
        return DISP_E_MEMBERNOTFOUND;
    }

    // IAccessible: where things are.

    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* Focus) noexcept override
    {
        return Guarded(Focus, [&] {
            HWND focus = ::GetFocus();
            if (focus == FWindow) {
                *Focus = ChildVariant(CHILDID_SELF);
                return S_OK;
            }
            if (focus == nullptr || !::IsChild(FWindow, focus))
                return S_FALSE;
            while (::GetParent(focus) != FWindow)
                focus = ::GetParent(focus);
            return ReturnWindowObject(focus, Focus);
        });
    }

    // Nothing in the client area can be selected.
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* Selection) noexcept override
    {
        return Guarded(Selection, [] { return S_FALSE; });
    }

    HRESULT STDMETHODCALLTYPE accHitTest(LONG X, LONG Y, VARIANT* Found) noexcept override
    {
        return Guarded(Found, [&] {
            const POINT screen{X, Y};
            // Child windows lie on top of what the form paints.
            for (HWND child : ChildWindows()) {
                RECT rect{};
                if (::IsWindowVisible(child) && ::GetWindowRect(child, &rect) &&
                    ::PtInRect(&rect, screen))
                    return ReturnWindowObject(child, Found);
            }
            POINT client = screen;
            RECT clientRect{};
            if (!::ScreenToClient(FWindow, &client) || !::GetClientRect(FWindow, &clientRect) ||
                !::PtInRect(&clientRect, client))
                return S_FALSE;
            const std::vector<TNativeAccessibleItem> items = FEvents->NativeAccessibleItems();
            // The last painted is the one on top.
            for (int i = static_cast<int>(items.size()) - 1; i >= 0; --i) {
                const TNativeRect& bounds = items[static_cast<std::size_t>(i)].Bounds;
                if (client.x >= bounds.Left && client.x < bounds.Right() &&
                    client.y >= bounds.Top && client.y < bounds.Bottom()) {
                    *Found = ChildVariant(AccessibleItemChildId(i));
                    return S_OK;
                }
            }
            *Found = ChildVariant(CHILDID_SELF);
            return S_OK;
        });
    }

    HRESULT STDMETHODCALLTYPE accNavigate(LONG Direction, VARIANT Start,
                                          VARIANT* End) noexcept override
    {
        return Guarded(End, [&] {
            const std::optional<long> start = ChildIdOf(Start);
            if (!start)
                return E_INVALIDARG;
            const long count =
                static_cast<long>(FEvents->NativeAccessibleItems().size() + ChildWindows().size());
            if (*start < 0 || *start > count)
                return E_INVALIDARG;
            long target = 0;
            if (*start == CHILDID_SELF) {
                // Siblings of the client area are the standard object's business.
                if (Direction != NAVDIR_FIRSTCHILD && Direction != NAVDIR_LASTCHILD)
                    return FStandard->accNavigate(Direction, Start, End);
                target = Direction == NAVDIR_FIRSTCHILD ? 1 : count;
            } else if (Direction == NAVDIR_NEXT) {
                target = *start + 1;
            } else if (Direction == NAVDIR_PREVIOUS) {
                target = *start - 1;
            } else if (Direction == NAVDIR_FIRSTCHILD || Direction == NAVDIR_LASTCHILD) {
                return E_INVALIDARG; // a child is the start of no navigation inward
            } else {
                return S_FALSE; // no spatial navigation among the children
            }
            if (target < 1 || target > count)
                return S_FALSE;
            return ReturnChild(target, End);
        });
    }

private:
    ~TFormClientAccessible() = default;

    // No call reaches a disconnected object, and no exception leaves one: COM has no way to
    // carry it.
    template <typename TCall> HRESULT Guarded(TCall&& Call) noexcept
    {
        if (FEvents == nullptr)
            return CO_E_OBJNOTCONNECTED;
        try {
            return Call();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    // Out-parameters start empty, so that no failure leaves the caller something to free.
    template <typename TOut, typename TCall> HRESULT Guarded(TOut* Out, TCall&& Call) noexcept
    {
        if (Out == nullptr)
            return E_POINTER;
        Clear(Out);
        return Guarded(std::forward<TCall>(Call));
    }

    // Items are answered here; the client area itself by the standard object, and a child
    // window by its own object, both asked about themselves.
    template <typename TItemCall, typename TObjectCall>
    HRESULT ForChild(const VARIANT& ChildId, TItemCall&& ItemCall, TObjectCall&& ObjectCall)
    {
        const std::optional<TChild> child = Resolve(ChildId);
        if (!child)
            return E_INVALIDARG;
        switch (child->Kind) {
        case TChild::TKind::Item:
            return ItemCall(child->Item);
        case TChild::TKind::Self:
            return ObjectCall(*FStandard.Get(), ChildVariant(CHILDID_SELF));
        case TChild::TKind::Window: {
            TComPtr<IAccessible> object;
            const HRESULT result = ComLibraries().AccessibleObjectFromWindow(
                child->Window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IAccessible),
                object.ReceiveVoid());
            if (FAILED(result))
                return result;
            return ObjectCall(*object.Get(), ChildVariant(CHILDID_SELF));
        }
        }
        return E_INVALIDARG;
    }

    static HRESULT NotSupported(const TNativeAccessibleItem&) { return DISP_E_MEMBERNOTFOUND; }

    // What a picture does not have: the client area and a child window answer for themselves,
    // an item is not supported.
    template <typename TObjectCall>
    HRESULT ForwardedToObject(const VARIANT& ChildId, TObjectCall&& ObjectCall) noexcept
    {
        return Guarded([&] { return ForChild(ChildId, NotSupported, ObjectCall); });
    }

    template <typename TOut, typename TObjectCall>
    HRESULT ForwardedToObject(TOut* Out, const VARIANT& ChildId, TObjectCall&& ObjectCall) noexcept
    {
        return Guarded(Out, [&] { return ForChild(ChildId, NotSupported, ObjectCall); });
    }

    static std::optional<long> ChildIdOf(const VARIANT& ChildId)
    {
        if (ChildId.vt == VT_I4)
            return ChildId.lVal;
        if (ChildId.vt == VT_I2)
            return ChildId.iVal;
        // The child id is optional in the type library: a late-bound caller that leaves it out
        // asks about the object itself.
        if (ChildId.vt == VT_ERROR && ChildId.scode == DISP_E_PARAMNOTFOUND)
            return CHILDID_SELF;
        return std::nullopt;
    }

    std::optional<TChild> Resolve(const VARIANT& ChildId) const
    {
        const std::optional<long> id = ChildIdOf(ChildId);
        if (!id || *id < 0)
            return std::nullopt;
        if (*id == CHILDID_SELF)
            return TChild{};
        std::vector<TNativeAccessibleItem> items = FEvents->NativeAccessibleItems();
        const auto index = static_cast<std::size_t>(*id - 1);
        if (index < items.size())
            return TChild{TChild::TKind::Item, std::move(items[index]), nullptr};
        const std::vector<HWND> windows = ChildWindows();
        if (index - items.size() < windows.size())
            return TChild{TChild::TKind::Window, {}, windows[index - items.size()]};
        return std::nullopt;
    }

    // The form's own child windows, in the order the window system keeps them.
    std::vector<HWND> ChildWindows() const
    {
        std::vector<HWND> windows;
        for (HWND child = ::GetWindow(FWindow, GW_CHILD); child != nullptr;
             child = ::GetWindow(child, GW_HWNDNEXT))
            windows.push_back(child);
        return windows;
    }

    // A windowless control as its child id, a child window as its object.
    HRESULT ReturnChild(long ChildId, VARIANT* Result)
    {
        const std::optional<TChild> child = Resolve(ChildVariant(ChildId));
        if (!child)
            return S_FALSE;
        if (child->Kind == TChild::TKind::Window)
            return ReturnWindowObject(child->Window, Result);
        *Result = ChildVariant(ChildId);
        return S_OK;
    }

    static HRESULT ReturnWindowObject(HWND Window, VARIANT* Result)
    {
        IDispatch* object = nullptr;
        const HRESULT result = ComLibraries().AccessibleObjectFromWindow(
            Window, static_cast<DWORD>(OBJID_WINDOW), __uuidof(IDispatch),
            reinterpret_cast<void**>(&object));
        if (FAILED(result))
            return result;
        Result->vt = VT_DISPATCH;
        Result->pdispVal = object;
        return S_OK;
    }

    std::atomic<ULONG> FReferences{1};
    HWND FWindow;
    // Null once disconnected.
    TNativeFormEvents* FEvents;
    TComPtr<IAccessible> FStandard;
    TAccessibleDispatch FDispatch;
};

} // namespace

IAccessible* CreateFormAccessible(HWND Window, TNativeFormEvents& Events) noexcept
{
    const TComLibraries* libraries = LoadComLibraries();
    if (libraries == nullptr)
        return nullptr;
    TComPtr<IAccessible> standard;
    if (FAILED(libraries->CreateStdAccessibleObject(Window, OBJID_CLIENT, __uuidof(IAccessible),
                                                    standard.ReceiveVoid())))
        return nullptr;
    return new (std::nothrow) TFormClientAccessible(Window, Events, standard.Detach());
}

void DisconnectFormAccessible(IAccessible* Object) noexcept
{
    if (Object != nullptr)
        static_cast<TFormClientAccessible*>(Object)->Disconnect();
}

TFormAccessibility::TFormAccessibility(TNativeFormEvents& Events) noexcept : FEvents(Events) {}

TFormAccessibility::~TFormAccessibility()
{
    Disconnect();
    if (FApartmentOpened)
        ComLibraries().CoUninitialize();
}

LRESULT TFormAccessibility::Answer(HWND Window, WPARAM WParam, LPARAM LParam) noexcept
{
    // The object id arrives as a 32-bit value, sign-extended or not.
    if (static_cast<DWORD>(LParam) != static_cast<DWORD>(OBJID_CLIENT))
        return ::DefWindowProcW(Window, WM_GETOBJECT, WParam, LParam);
    if (FObject == nullptr) {
        if (LoadComLibraries() == nullptr)
            return ::DefWindowProcW(Window, WM_GETOBJECT, WParam, LParam);
        // Handing the object to another process takes COM on this thread; a thread that has
        // it already, in whichever apartment, keeps it as it is.
        if (!FApartmentOpened) {
            const HRESULT opened = ComLibraries().CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
            FApartmentOpened = SUCCEEDED(opened);
        }
        FObject = CreateFormAccessible(Window, FEvents);
        if (FObject == nullptr)
            return ::DefWindowProcW(Window, WM_GETOBJECT, WParam, LParam);
        // Before the first client reads anything, so that it finds the marks.
        FLiveRegions.Mark(Window, static_cast<long>(FEvents.NativeAccessibleItems().size()));
    }
    const LRESULT result = ComLibraries().LresultFromObject(__uuidof(IAccessible), WParam, FObject);
    // A negative result is an error code; the client then gets the standard object.
    if (result < 0)
        return ::DefWindowProcW(Window, WM_GETOBJECT, WParam, LParam);
    return result;
}

void TFormAccessibility::ItemChanged(HWND Window, int Index) noexcept
{
    TLiveRegions::Changed(Window, AccessibleItemChildId(Index));
}

void TFormAccessibility::Disconnect() noexcept
{
    FLiveRegions.Clear();
    if (FObject == nullptr)
        return;
    DisconnectFormAccessible(FObject);
    FObject->Release();
    FObject = nullptr;
}
