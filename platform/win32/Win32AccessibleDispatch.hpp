#pragma once

#include "Win32Com.hpp"

#include <windows.h>

#include <oleacc.h>

// The late-bound side of an accessible object: IAccessible is a dual interface, and clients that
// bind late (scripts, automation tools) reach its members by name through oleacc's type library.
// The object forwards its four IDispatch methods here, inside its own guard; nothing here throws.
class TAccessibleDispatch
{
public:
    TAccessibleDispatch() noexcept = default;
    TAccessibleDispatch(const TAccessibleDispatch&) = delete;
    TAccessibleDispatch& operator=(const TAccessibleDispatch&) = delete;

    // 1 when the type library could be read, else 0.
    UINT TypeInfoCount() noexcept;
    // Info is not null and starts empty.
    HRESULT GetTypeInfo(UINT Index, ITypeInfo** Info) noexcept;
    // Names and Ids have been checked by the caller; every id starts as DISPID_UNKNOWN.
    HRESULT GetIDsOfNames(LPOLESTR* Names, UINT Count, DISPID* Ids) noexcept;
    // The call comes back through Object's vtable.
    HRESULT Invoke(IAccessible& Object, DISPID Member, WORD Flags, DISPPARAMS* Parameters,
                   VARIANT* Result, EXCEPINFO* Exception, UINT* WrongArgument) noexcept;

    // The type information goes, for the object's disconnection.
    void Reset() noexcept;

private:
    // Loaded on the first late-bound call, once.
    ITypeInfo* TypeInfo() noexcept;

    TComPtr<ITypeInfo> FTypeInfo;
    bool FTypeInfoLoaded = false;
};
