#pragma once

#include <windows.h>

#include <ole2.h>

#include "Win32ComLibraries.hpp"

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

// A VARIANT cleared on every path. Empty (VT_EMPTY, all zero) as VariantInit would leave it, and
// only ever filled by calls made after the COM libraries have loaded.
class TVariant
{
public:
    TVariant() noexcept = default;
    ~TVariant() { Clear(); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;

    // For a call that fills a VARIANT through an out-parameter.
    VARIANT* Receive() noexcept
    {
        Clear();
        return &FValue;
    }
    const VARIANT& Get() const noexcept { return FValue; }

private:
    void Clear() noexcept
    {
        if (FValue.vt != VT_EMPTY)
            ComLibraries().VariantClear(&FValue);
    }

    VARIANT FValue{};
};

// A BSTR freed on every path; only ever filled by calls made after the COM libraries have loaded.
class TBstr
{
public:
    TBstr() noexcept = default;
    ~TBstr() { Free(); }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;

    BSTR* Receive() noexcept
    {
        Free();
        return &FValue;
    }
    BSTR Get() const noexcept { return FValue; }

private:
    void Free() noexcept
    {
        if (BSTR value = std::exchange(FValue, nullptr))
            ComLibraries().SysFreeString(value);
    }

    BSTR FValue = nullptr;
};
