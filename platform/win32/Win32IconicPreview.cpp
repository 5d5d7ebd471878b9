#include "Win32IconicPreview.hpp"

#include "Win32LayerBridge.hpp"

#include <algorithm>
#include <cstdint>

namespace {

struct TDibSection
{
    TBitmapHandle Bitmap;
    std::uint32_t* Pixels = nullptr;
};

// 32 bits a pixel, rows top first, as the window manager takes its pictures.
TDibSection CreateDibSection(int Width, int Height)
{
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = Width;
    info.bmiHeader.biHeight = -Height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    TDibSection section;
    section.Bitmap.reset(::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    if (!section.Bitmap || bits == nullptr)
        RaiseOutOfResources();
    section.Pixels = static_cast<std::uint32_t*>(bits);
    return section;
}

// The largest size of Width x Height's shape within MaxWidth x MaxHeight, never enlarged and
// never below one pixel a side.
SIZE FittedSize(int Width, int Height, int MaxWidth, int MaxHeight)
{
    const std::int64_t width = Width;
    const std::int64_t height = Height;
    if (width <= MaxWidth && height <= MaxHeight)
        return {Width, Height};
    // Compared cross-multiplied, so that no rounding picks the wrong side.
    if (width * MaxHeight >= height * MaxWidth)
        return {MaxWidth, static_cast<LONG>(std::max<std::int64_t>(1, height * MaxWidth / width))};
    return {static_cast<LONG>(std::max<std::int64_t>(1, width * MaxHeight / height)), MaxHeight};
}

void PrintWindowInto(HWND Window, HDC DC)
{
    // WM_PRINT rather than PrintWindow: the form is hidden while the application is minimised,
    // which is exactly when the taskbar shows its thumbnail, and WM_PRINT paints a hidden window
    // as it is. The form answers its client part itself, the frame comes from the system's
    // default handling.
    ::SendMessageW(Window, WM_PRINT, reinterpret_cast<WPARAM>(DC),
                   PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
    RECT frame{};
    if (!::GetWindowRect(Window, &frame))
        RaiseLastWin32Error();
    // The controls one by one, bottom of the order first, rather than through PRF_CHILDREN,
    // which not every implementation of the default handling carries (Wine's does not).
    for (HWND child = ::GetWindow(::GetWindow(Window, GW_CHILD), GW_HWNDLAST); child != nullptr;
         child = ::GetWindow(child, GW_HWNDPREV)) {
        RECT bounds{};
        // Its own visibility: the whole form is hidden while the application is minimised.
        const auto style = static_cast<DWORD>(::GetWindowLongPtrW(child, GWL_STYLE));
        if ((style & WS_VISIBLE) == 0 || !::GetWindowRect(child, &bounds))
            continue;
        POINT previous{};
        ::SetViewportOrgEx(DC, bounds.left - frame.left, bounds.top - frame.top, &previous);
        ::SendMessageW(child, WM_PRINT, reinterpret_cast<WPARAM>(DC),
                       PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND);
        ::SetViewportOrgEx(DC, previous.x, previous.y, nullptr);
    }
}

void MakeOpaque(std::uint32_t* Pixels, int Width, int Height)
{
    // GDI leaves the alpha byte alone; the window manager would take 0 for transparent.
    std::for_each(Pixels, Pixels + std::size_t(Width) * std::size_t(Height),
                  [](std::uint32_t& Pixel) { Pixel |= 0xFF000000u; });
}

} // namespace

TBitmapHandle RenderWindowPicture(HWND Window, int MaxWidth, int MaxHeight)
{
    RECT frame{};
    if (!::GetWindowRect(Window, &frame))
        RaiseLastWin32Error();
    const int width = frame.right - frame.left;
    const int height = frame.bottom - frame.top;
    if (width <= 0 || height <= 0 || MaxWidth <= 0 || MaxHeight <= 0)
        RaiseOutOfResources();
    const SIZE size = FittedSize(width, height, MaxWidth, MaxHeight);

    const TMemoryDC target;
    TDibSection picture = CreateDibSection(size.cx, size.cy);
    {
        const TSelection selected(target.Get(), picture.Bitmap.get());
        if (size.cx == width && size.cy == height) {
            PrintWindowInto(Window, target.Get());
        } else {
            const TMemoryDC source;
            const TDibSection whole = CreateDibSection(width, height);
            const TSelection sourceSelected(source.Get(), whole.Bitmap.get());
            PrintWindowInto(Window, source.Get());
            ::SetStretchBltMode(target.Get(), HALFTONE);
            ::SetBrushOrgEx(target.Get(), 0, 0, nullptr);
            ::StretchBlt(target.Get(), 0, 0, size.cx, size.cy, source.Get(), 0, 0, width, height,
                         SRCCOPY);
        }
        ::GdiFlush();
    }
    MakeOpaque(picture.Pixels, size.cx, size.cy);
    return std::move(picture.Bitmap);
}

void TIconicPreview::Provide(HWND Window) noexcept
{
    if (!FLibrary) {
        FLibrary.emplace(L"dwmapi.dll");
        FLibrary->Find(FSetWindowAttribute, "DwmSetWindowAttribute");
        FLibrary->Find(FSetIconicThumbnail, "DwmSetIconicThumbnail");
        FLibrary->Find(FInvalidateIconicBitmaps, "DwmInvalidateIconicBitmaps");
    }
    Renew(Window);
}

void TIconicPreview::Renew(HWND Window) const noexcept
{
    if (FSetWindowAttribute == nullptr)
        return;
    // Refused without composition (and by Wine's dwmapi): then no preview is asked for, and the
    // window works as it did, with the system's own picture. Nothing to report.
    const BOOL on = TRUE;
    FSetWindowAttribute(Window, DWMWA_FORCE_ICONIC_REPRESENTATION, &on, sizeof(on));
    FSetWindowAttribute(Window, DWMWA_HAS_ICONIC_BITMAP, &on, sizeof(on));
    // Peek at the button's thumbnail would fade every window to glass, the form included, and
    // show the 0 x 0 application window in their place: nothing at all.
    FSetWindowAttribute(Window, DWMWA_DISALLOW_PEEK, &on, sizeof(on));
}

void TIconicPreview::SendThumbnail(HWND Window, HWND Form, LPARAM MaximumSize) const
{
    const int maxWidth = HIWORD(MaximumSize);
    const int maxHeight = LOWORD(MaximumSize);
    if (maxWidth == 0 || maxHeight == 0)
        return;
    const TBitmapHandle picture = RenderWindowPicture(Form, maxWidth, maxHeight);
    // The window manager keeps its own copy. A refusal (composition turned off since it asked)
    // leaves the system's picture, as before.
    if (FSetIconicThumbnail != nullptr)
        FSetIconicThumbnail(Window, picture.get(), 0);
}

void TIconicPreview::Invalidate(HWND Window) const noexcept
{
    if (FInvalidateIconicBitmaps != nullptr)
        FInvalidateIconicBitmaps(Window);
}
