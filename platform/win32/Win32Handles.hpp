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

// The screen's device context, released on every path.
class TScreenDC
{
public:
    TScreenDC();
    ~TScreenDC() { ::ReleaseDC(nullptr, FDC); }
    TScreenDC(const TScreenDC&) = delete;
    TScreenDC& operator=(const TScreenDC&) = delete;
    HDC Get() const noexcept { return FDC; }

private:
    HDC FDC;
};

// A memory device context, deleted on every path.
class TMemoryDC
{
public:
    TMemoryDC();
    ~TMemoryDC() { ::DeleteDC(FDC); }
    TMemoryDC(const TMemoryDC&) = delete;
    TMemoryDC& operator=(const TMemoryDC&) = delete;
    HDC Get() const noexcept { return FDC; }

private:
    HDC FDC;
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
