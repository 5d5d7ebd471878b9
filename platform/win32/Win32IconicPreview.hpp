#pragma once

#include "Win32Handles.hpp"
#include "Win32SystemLibrary.hpp"

#include <windows.h>

#include <dwmapi.h>

#include <optional>

// What the taskbar thumbnail and the Alt+Tab / peek preview of the application window show: the
// form it stands for rather than its own empty 0 x 0 picture. The desktop window manager asks
// for these pictures only of a window that has said it provides them.

// The window, frame and controls included, as a 32-bit top-down DIB section no larger than
// MaxWidth x MaxHeight and of the window's own shape; at its real size when that fits. Every
// pixel is opaque.
TBitmapHandle RenderWindowPicture(HWND Window, int MaxWidth, int MaxHeight);

// dwmapi.dll is loaded by Provide rather than imported, so that it is not part of the way up:
// the driver provides the pictures once the first form is on the screen, before anyone can
// point at the taskbar button.
class TIconicPreview
{
public:
    TIconicPreview() noexcept = default;
    TIconicPreview(const TIconicPreview&) = delete;
    TIconicPreview& operator=(const TIconicPreview&) = delete;

    // Tells the window manager that Window provides its own pictures; the first call loads
    // dwmapi.dll.
    void Provide(HWND Window) noexcept;
    // Answers WM_DWMSENDICONICTHUMBNAIL to Window with Form's picture.
    void SendThumbnail(HWND Window, HWND Form, LPARAM MaximumSize) const;
    // Answers WM_DWMSENDICONICLIVEPREVIEWBITMAP to Window with Form at its real size and place.
    void SendLivePreview(HWND Window, HWND Form) const;

private:
    std::optional<TSystemLibrary> FLibrary;
    decltype(&::DwmSetWindowAttribute) FSetWindowAttribute = nullptr;
    decltype(&::DwmSetIconicThumbnail) FSetIconicThumbnail = nullptr;
    decltype(&::DwmSetIconicLivePreviewBitmap) FSetIconicLivePreviewBitmap = nullptr;
};
