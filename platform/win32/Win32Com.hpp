#pragma once

#include <windows.h>

#include <ole2.h>

#include "Win32ComLibraries.hpp"
#include "Win32Handles.hpp"

#include <utility>

// One reference to a COM interface, given back on every path.
template <typename TInterface> class TComPtr
{
public:
    TComPtr() noexcept = default;
    // Takes over a reference the caller already holds.
    explicit TComPtr(TInterface* Adopted) noexcept : FPointer(Adopted) {}
    TComPtr(const TComPtr& Other) noexcept : FPointer(Other.FPointer)
    {
        if (FPointer != nullptr)
            FPointer->AddRef();
    }
    TComPtr(TComPtr&& Other) noexcept : FPointer(std::exchange(Other.FPointer, nullptr)) {}
    TComPtr& operator=(TComPtr Other) noexcept
    {
        std::swap(FPointer, Other.FPointer);
        return *this;
    }
    ~TComPtr() { Reset(); }

    TInterface* Get() const noexcept { return FPointer; }
    TInterface* operator->() const noexcept { return FPointer; }
    explicit operator bool() const noexcept { return FPointer != nullptr; }

    // For a call that hands out a new reference through an out-parameter.
    TInterface** Receive() noexcept
    {
        Reset();
        return &FPointer;
    }
    void** ReceiveVoid() noexcept { return reinterpret_cast<void**>(Receive()); }

    // The reference goes to the caller, for an out-parameter.
    TInterface* Detach() noexcept { return std::exchange(FPointer, nullptr); }

    void Reset() noexcept
    {
        if (TInterface* pointer = std::exchange(FPointer, nullptr))
            pointer->Release();
    }

private:
    TInterface* FPointer = nullptr;
};

// Both are only ever filled by calls made after the COM libraries have loaded. An empty VARIANT
// (VT_EMPTY, all zero) is what VariantInit would leave.
inline void ClearVariant(VARIANT& Value) noexcept
{
    if (Value.vt != VT_EMPTY)
        ComLibraries().VariantClear(&Value);
}

inline void FreeBstr(BSTR& Value) noexcept
{
    if (Value != nullptr)
        ComLibraries().SysFreeString(Value);
}

// A VARIANT cleared, and a BSTR freed, on every path.
using TVariant = THeld<VARIANT, ClearVariant>;
using TBstr = THeld<BSTR, FreeBstr>;
