#include "Win32AccessibleDispatch.hpp"

// Interface identifiers come from __uuidof: mingw-w64's import library for oleacc lists
// IID_IAccessible as an entry point of the DLL, so that name links to a jump stub, not to the
// identifier.

namespace {

// LIBID_Accessibility, oleacc's type library (version 1.1), as oleacc.h gives it; the import
// library has that name as an entry point too.
constexpr GUID AccessibilityTypeLibrary = {
    0x1ea4dbf0, 0x3c3b, 0x11cf, {0x81, 0x0c, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71}};

// IAccessible's vtable interface as oleacc's type library describes it: registered, or where
// the registration is missing, read from the DLL itself without registering it.
TComPtr<ITypeInfo> LoadAccessibleTypeInfo() noexcept
{
    TComPtr<ITypeLib> library;
    if (FAILED(ComLibraries().LoadRegTypeLib(AccessibilityTypeLibrary, 1, 1, LOCALE_NEUTRAL,
                                             library.Receive())) &&
        FAILED(ComLibraries().LoadTypeLibEx(L"oleacc.dll", REGKIND_NONE, library.Receive())))
        return {};
    TComPtr<ITypeInfo> info;
    if (FAILED(library->GetTypeInfoOfGuid(__uuidof(IAccessible), info.Receive())))
        return {};
    // A dual interface is listed as its dispatch interface; the calls go through the vtable
    // one behind it.
    TYPEATTR* attributes = nullptr;
    if (FAILED(info->GetTypeAttr(&attributes)))
        return {};
    const TYPEKIND kind = attributes->typekind;
    info->ReleaseTypeAttr(attributes);
    if (kind != TKIND_DISPATCH)
        return info;
    HREFTYPE vtable = 0;
    TComPtr<ITypeInfo> vtableInfo;
    if (FAILED(info->GetRefTypeOfImplType(static_cast<UINT>(-1), &vtable)) ||
        FAILED(info->GetRefTypeInfo(vtable, vtableInfo.Receive())))
        return {};
    return vtableInfo;
}

} // namespace

UINT TAccessibleDispatch::TypeInfoCount() noexcept
{
    return TypeInfo() != nullptr ? 1 : 0;
}

HRESULT TAccessibleDispatch::GetTypeInfo(UINT Index, ITypeInfo** Info) noexcept
{
    if (Index != 0)
        return DISP_E_BADINDEX;
    ITypeInfo* info = TypeInfo();
    if (info == nullptr)
        return TYPE_E_CANTLOADLIBRARY;
    info->AddRef();
    *Info = info;
    return S_OK;
}

HRESULT TAccessibleDispatch::GetIDsOfNames(LPOLESTR* Names, UINT Count, DISPID* Ids) noexcept
{
    ITypeInfo* info = TypeInfo();
    // Without the type library no name is known.
    if (info == nullptr)
        return DISP_E_UNKNOWNNAME;
    return ComLibraries().DispGetIDsOfNames(info, Names, Count, Ids);
}

HRESULT TAccessibleDispatch::Invoke(IAccessible& Object, DISPID Member, WORD Flags,
                                    DISPPARAMS* Parameters, VARIANT* Result, EXCEPINFO* Exception,
                                    UINT* WrongArgument) noexcept
{
    ITypeInfo* info = TypeInfo();
    if (info == nullptr)
        return DISP_E_MEMBERNOTFOUND;
    return ComLibraries().DispInvoke(&Object, info, Member, Flags, Parameters, Result, Exception,
                                     WrongArgument);
}

void TAccessibleDispatch::Reset() noexcept
{
    FTypeInfo.Reset();
}

ITypeInfo* TAccessibleDispatch::TypeInfo() noexcept
{
    if (!FTypeInfoLoaded) {
        FTypeInfo = LoadAccessibleTypeInfo();
        FTypeInfoLoaded = true;
    }
    return FTypeInfo.Get();
}
