#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

// Owners for the window system's handles, so that every path gives them back.

struct TGdiObjectDelete
{
    void operator()(HGDIOBJ Object) const noexcept { ::DeleteObject(Object); }
};
using TFontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, TGdiObjectDelete>;
using TBrushHandle = std::unique_ptr<std::remove_pointer_t<HBRUSH>, TGdiObjectDelete>;
using TBitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, TGdiObjectDelete>;

struct TIconDestroy
{
    void operator()(HICON Icon) const noexcept { ::DestroyIcon(Icon); }
};
using TIconHandle = std::unique_ptr<std::remove_pointer_t<HICON>, TIconDestroy>;

// One value of the window system's, given back through Free on every path. Free is handed the
// value even when it is empty (zero, as value-initialised) and leaves such a value alone. The
// value comes with the constructor or, from a call that fills an out-parameter, through Receive.
template <typename TValue, void (*Free)(TValue&) noexcept> class THeld
{
public:
    THeld() noexcept = default;
    explicit THeld(TValue Value) noexcept : FValue(Value) {}
    ~THeld() { Reset(); }
    THeld(const THeld&) = delete;
    THeld& operator=(const THeld&) = delete;

    TValue* Receive() noexcept
    {
        Reset();
        return &FValue;
    }
    const TValue& Get() const noexcept { return FValue; }

private:
    void Reset() noexcept
    {
        Free(FValue);
        FValue = TValue{};
    }

    TValue FValue{};
};

inline void ReleaseScreenDC(HDC& DC) noexcept
{
    if (DC != nullptr)
        ::ReleaseDC(nullptr, DC);
}

inline void DeleteMemoryDC(HDC& DC) noexcept
{
    if (DC != nullptr)
        ::DeleteDC(DC);
}

// The screen's device context; EOutOfResources when there is none to be had.
class TScreenDC : public THeld<HDC, ReleaseScreenDC>
{
public:
    TScreenDC();
};

// A memory device context; EOutOfResources when there is none to be had.
class TMemoryDC : public THeld<HDC, DeleteMemoryDC>
{
public:
    TMemoryDC();
};

// An object selected into a device context until the scope ends.
class TSelection
{
public:
    TSelection(HDC DC, HGDIOBJ Object) : FDC(DC), FPrevious(::SelectObject(DC, Object)) {}
    ~TSelection() { ::SelectObject(FDC, FPrevious); }
    TSelection(const TSelection&) = delete;
    TSelection& operator=(const TSelection&) = delete;

private:
    HDC FDC;
    HGDIOBJ FPrevious;
};

// UTF-8, as the layer keeps text, to the window system's UTF-16 and back.
std::wstring WideFromUtf8(std::string_view Text);
std::string Utf8FromWide(std::wstring_view Text);

// EOSError from GetLastError and the system's text for it; EOutOfResources when the call that
// failed left no error code.
[[noreturn]] void RaiseLastWin32Error();

// The face, size and style a stored form names, as a GDI font; EOutOfResources when GDI refuses.
struct TNativeFont;
TFontHandle CreateNativeFont(const TNativeFont& Font);
