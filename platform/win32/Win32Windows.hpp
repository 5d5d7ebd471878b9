#pragma once

#include "NativeDriver.hpp"

#include <windows.h>

#include <memory>

// The application window's private messages, numbered here together so that none is reused.
// WM_RUN_POSTED: wakes the loop for a call queued by the driver's Post.
inline constexpr UINT WM_RUN_POSTED = WM_APP + 1;
// The rest it understands from the forms it owns.
// WM_MINIMIZE_APPLICATION: wParam is the show command that minimises the application window
// (SW_MINIMIZE, or SW_SHOWMINNOACTIVE to leave the activation alone); lParam is the form to hide
// and to show again when the application is restored.
inline constexpr UINT WM_MINIMIZE_APPLICATION = WM_APP + 2;
// WM_SHOW_APPLICATION: a form appears, so the application's taskbar button must be there.
inline constexpr UINT WM_SHOW_APPLICATION = WM_APP + 3;
// WM_FORM_ACTIVATED: lParam is the form that has just been activated, the one the taskbar button
// stands for from now on.
inline constexpr UINT WM_FORM_ACTIVATED = WM_APP + 5;
// WM_FORM_PAINTED: a form has painted for the first time, so the program is on the screen and
// the taskbar button must be there.
inline constexpr UINT WM_FORM_PAINTED = WM_APP + 6;
// WM_FORM_PICTURE_CHANGED: what a form shows, or where or how large it is, has changed, so the
// pictures the taskbar keeps of it are out of date.
inline constexpr UINT WM_FORM_PICTURE_CHANGED = WM_APP + 7;
// WM_FORM_MOVED: lParam is a form that has moved or changed its size, maybe to another monitor,
// where the taskbar button of the form it stands for then belongs.
inline constexpr UINT WM_FORM_MOVED = WM_APP + 8;

void RegisterFormWindowClass(HINSTANCE Instance);
void UnregisterFormWindowClass(HINSTANCE Instance) noexcept;

// A form's top-level window, owned by the application window (so it has no taskbar button of
// its own), painting through the layer; its push buttons are real BUTTON controls.
std::unique_ptr<TNativeForm> CreateWin32Form(HINSTANCE Instance, HWND ApplicationWindow,
                                             TNativeFormEvents& Events,
                                             const TNativeFormStart& Start);

// The density of the monitor that shows most of Frame: its own where the system tells monitors
// apart (Windows 8.1 and later), the system's otherwise.
int MonitorPixelsPerInch(const TNativeRect& Frame);
