#pragma once

#include "Win32Handles.hpp"

#include <windows.h>

// What the taskbar thumbnail and the Alt+Tab / peek preview of the application window show: the
// form it stands for rather than its own empty 0 x 0 picture. The desktop window manager asks
// for these pictures only of a window that has said it provides them.

// The window, frame and controls included, as a 32-bit top-down DIB section no larger than
// MaxWidth x MaxHeight and of the window's own shape; at its real size when that fits. Every
// pixel is opaque.
TBitmapHandle RenderWindowPicture(HWND Window, int MaxWidth, int MaxHeight);

// dwmapi.dll, loaded when the application window is made rather than imported, so that a
// program that is never previewed pays for no more than the load.
class TIconicPreview
{
public:
    TIconicPreview();
    ~TIconicPreview();
    TIconicPreview(const TIconicPreview&) = delete;
    TIconicPreview& operator=(const TIconicPreview&) = delete;

    // Tells the window manager that Window provides its own pictures.
    void Provide(HWND Window) const noexcept;
    // Answers WM_DWMSENDICONICTHUMBNAIL to Window with Form's picture.
    void SendThumbnail(HWND Window, HWND Form, LPARAM MaximumSize) const;
    // Answers WM_DWMSENDICONICLIVEPREVIEWBITMAP to Window with Form at its real size and place.
    void SendLivePreview(HWND Window, HWND Form) const;

private:
    using TSetWindowAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    using TSetIconicThumbnail = HRESULT(WINAPI*)(HWND, HBITMAP, DWORD);
    using TSetIconicLivePreviewBitmap = HRESULT(WINAPI*)(HWND, HBITMAP, POINT*, DWORD);

    HMODULE FLibrary = nullptr;
    TSetWindowAttribute FSetWindowAttribute = nullptr;
    TSetIconicThumbnail FSetIconicThumbnail = nullptr;
    TSetIconicLivePreviewBitmap FSetIconicLivePreviewBitmap = nullptr;
};
