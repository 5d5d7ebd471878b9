#pragma once

#include <windows.h>

#include <ole2.h>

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

// A VARIANT cleared on every path.
class TVariant
{
public:
    TVariant() noexcept { ::VariantInit(&FValue); }
    ~TVariant() { ::VariantClear(&FValue); }
    TVariant(const TVariant&) = delete;
    TVariant& operator=(const TVariant&) = delete;

    // For a call that fills a VARIANT through an out-parameter.
    VARIANT* Receive() noexcept
    {
        ::VariantClear(&FValue);
        return &FValue;
    }
    const VARIANT& Get() const noexcept { return FValue; }

private:
    VARIANT FValue;
};

// A BSTR freed on every path.
class TBstr
{
public:
    TBstr() noexcept = default;
    ~TBstr() { ::SysFreeString(FValue); }
    TBstr(const TBstr&) = delete;
    TBstr& operator=(const TBstr&) = delete;

    BSTR* Receive() noexcept
    {
        ::SysFreeString(std::exchange(FValue, nullptr));
        return &FValue;
    }
    BSTR Get() const noexcept { return FValue; }

private:
    BSTR FValue = nullptr;
};
