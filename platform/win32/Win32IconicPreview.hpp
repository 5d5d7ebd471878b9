#pragma once

#include "Win32Handles.hpp"
#include "Win32SystemLibrary.hpp"

#include <windows.h>

#include <dwmapi.h>

#include <optional>

// What the taskbar thumbnail and the Alt+Tab picture of the application window show: the form it
// stands for rather than its own empty 0 x 0 picture. The desktop window manager asks
// for these pictures only of a window that has said it provides them.

// The window, frame and controls included, as a 32-bit top-down DIB section no larger than
// MaxWidth x MaxHeight and of the window's own shape; at its real size when that fits. Every
// pixel is opaque.
TBitmapHandle RenderWindowPicture(HWND Window, int MaxWidth, int MaxHeight);

// dwmapi.dll is loaded by Provide rather than imported, so that it is not part of the way up:
// the driver provides the pictures once the first form is on the screen, before anyone can
// point at the taskbar button.
//
// Only the thumbnail is provided, not the full-size peek picture: that one may be no larger
// than the client area of the window it stands for, and the application window's is 0 x 0. Peek
// is switched off for the application window instead, so that pointing at the thumbnail leaves
// the desktop, the form included, as it is.
class TIconicPreview
{
public:
    TIconicPreview() noexcept = default;
    TIconicPreview(const TIconicPreview&) = delete;
    TIconicPreview& operator=(const TIconicPreview&) = delete;

    // Tells the window manager that Window provides its own pictures; the first call loads
    // dwmapi.dll.
    void Provide(HWND Window) noexcept;
    // Says so again, as the window manager must be told when composition comes on; nothing
    // before Provide.
    void Renew(HWND Window) const noexcept;
    // Answers WM_DWMSENDICONICTHUMBNAIL to Window with Form's picture.
    void SendThumbnail(HWND Window, HWND Form, LPARAM MaximumSize) const;
    // The window manager keeps the picture it was last given until told it is out of date:
    // Window's pictures are asked for again when next shown. Nothing before Provide.
    void Invalidate(HWND Window) const noexcept;

private:
    std::optional<TSystemLibrary> FLibrary;
    decltype(&::DwmSetWindowAttribute) FSetWindowAttribute = nullptr;
    decltype(&::DwmSetIconicThumbnail) FSetIconicThumbnail = nullptr;
    decltype(&::DwmInvalidateIconicBitmaps) FInvalidateIconicBitmaps = nullptr;
};
