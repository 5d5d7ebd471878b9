#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The window system as the layer sees it: a few plain types, so that forms and controls compile
// and work without it (unit tests, fuzzing) and only one corner of the tree knows the toolkit.
// Standard headers only: the Windows driver includes this next to <windows.h>, whose names
// (DWORD, BITMAPINFOHEADER) collide with the layer's.
// Native windows exist only while a form is on screen; the layer creates them lazily.

// Pixels, left/top inclusive.
struct TNativeRect
{
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    // Stored bounds may be any 32-bit values, so the far edges are computed in 64 bits.
    std::int64_t Right() const noexcept { return std::int64_t{Left} + Width; }
    std::int64_t Bottom() const noexcept { return std::int64_t{Top} + Height; }
    bool IsEmpty() const noexcept { return Width <= 0 || Height <= 0; }
    friend bool operator==(const TNativeRect&, const TNativeRect&) = default;
};

struct TNativeSize
{
    int Width = 0;
    int Height = 0;
    friend bool operator==(const TNativeSize&, const TNativeSize&) = default;
};

// What a form's window takes at one density: its stored outer size, grown where needed so that
// the client area is at least ClientAtLeast, and never beyond the work area of its monitor
// (NativeFitFrame).
struct TNativeFormFit
{
    TNativeSize Frame;
    TNativeSize ClientAtLeast;
};

// The outer size for Fit, given the frame's thickness around the client area (FrameExtra) and the
// largest outer size the monitor's work area allows (Limit).
TNativeSize NativeFitFrame(const TNativeFormFit& Fit, TNativeSize FrameExtra,
                           TNativeSize Limit) noexcept;

// Where a frame goes that grew from Frame to Size: the stored place, moved only as far as keeps it
// inside WorkArea (empty when none is known). A frame that did not grow stays where it was put.
TNativeRect NativePlaceGrownFrame(const TNativeRect& Frame, TNativeSize Size,
                                  const TNativeRect& WorkArea) noexcept;

TNativeRect IntersectRect(const TNativeRect& A, const TNativeRect& B) noexcept;

struct TNativeColor
{
    std::uint8_t Red = 0;
    std::uint8_t Green = 0;
    std::uint8_t Blue = 0;
    friend bool operator==(const TNativeColor&, const TNativeColor&) = default;
};

// A picture as the layer hands it over, checked once there, so a driver draws it as it is: Height
// rows of Stride bytes, bottom row first, each padded to whole 32-bit words; 8 bits per pixel
// (an index into Palette), 24 (blue, green, red) or 32 (blue, green, red, unused). For 8 bits
// per pixel all 256 palette entries are given: those the picture does not define are black.
struct TNativeImage
{
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    std::size_t Stride = 0;
    std::span<const std::uint8_t> Rows;
    std::array<TNativeColor, 256> Palette{};
};

// The window's icon: NativeIconSide x NativeIconSide pixels, top row first, four bytes each (red,
// green, blue, alpha); alpha is 0 where the background shows through.
inline constexpr int NativeIconSide = 32;
using TNativeIconPixels =
    std::span<const std::uint8_t, std::size_t{NativeIconSide} * NativeIconSide * 4>;

// A font as the stored forms describe it. Height follows the platform: negative is the character
// height in pixels without internal leading, positive the whole cell height, zero the default.
struct TNativeFont
{
    std::string Name;
    int Height = -11;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
};

// Drawing during a paint callback; clipped to the region being painted.
class TNativeCanvas
{
public:
    virtual void FillRect(const TNativeRect& Rect, TNativeColor Color) = 0;
    // Natural size, top-left corner at (X, Y), nothing outside Clip.
    virtual void DrawImage(int X, int Y, const TNativeImage& Image, const TNativeRect& Clip) = 0;

protected:
    ~TNativeCanvas() = default;
};

// A control without a window of its own, as assistive technology is told about it: the window
// paints it, so the window has to speak for it too.
struct TNativeAccessibleItem
{
    std::string Name;
    // What the control shows right now, in words.
    std::string Description;
    // In the form's client coordinates.
    TNativeRect Bounds;
};

// Callbacks come straight from the event loop. An exception must never travel back into the
// toolkit, so every implementation is noexcept and does its own catching.
class TNativeFormEvents
{
public:
    virtual void NativePaint(TNativeCanvas& Canvas, const TNativeRect& Dirty) noexcept = 0;
    // Close box, Alt+F4 or the system menu; the window stays until the layer hides it.
    virtual void NativeCloseRequested() noexcept = 0;
    virtual void NativeActivated() noexcept = 0;
    // The outer rectangle after the user or the window manager moved or sized the window.
    virtual void NativeFrameChanged(const TNativeRect& Frame) noexcept = 0;
    // The windowless controls in painting order, asked for whenever assistive technology reads
    // the window; empty when they cannot be described.
    virtual std::vector<TNativeAccessibleItem> NativeAccessibleItems() noexcept = 0;
    // What the window would take at the density, changing nothing (Windows asks before a move).
    virtual TNativeFormFit NativeFitAt(int PixelsPerInch) noexcept = 0;
    // The window now shows on a monitor of this density: the form lays itself out again from
    // its stored values and says what the window takes there.
    virtual TNativeFormFit NativeDensityChanged(int PixelsPerInch) noexcept = 0;

protected:
    ~TNativeFormEvents() = default;
};

class TNativeButtonEvents
{
public:
    virtual void NativeClicked() noexcept = 0;

protected:
    ~TNativeButtonEvents() = default;
};

class TNativeButton
{
public:
    virtual ~TNativeButton() = default;
    // In the parent form's client coordinates.
    virtual void SetBounds(const TNativeRect& Bounds) = 0;
    virtual void SetCaption(const std::string& Caption) = 0;
    virtual void SetFont(const TNativeFont& Font) = 0;
    virtual void SetFocus() = 0;
};

// How a form first appears. Minimized minimises the application as a whole where the window
// system has one (Windows: the window carrying the taskbar button), otherwise the form.
enum class TNativeShowState
{
    Normal,
    Maximized,
    Minimized,
};

// What a form's window is made with. Given all at once, so that the window system creates the
// window as it is meant to look rather than being told each in a round trip of its own.
struct TNativeFormStart
{
    std::string Caption;
    // As SetFrameBounds takes it.
    TNativeRect Frame;
    std::optional<TNativeIconPixels> Icon;
    // The client area the controls need; the window grows to it where Frame is too small.
    TNativeSize ClientAtLeast;
};

class TNativeForm
{
public:
    virtual ~TNativeForm() = default;
    // The outer rectangle, frame and caption included, in screen coordinates. The window
    // manager's frame is measured once it is known, so the frame itself lands there.
    virtual void SetFrameBounds(const TNativeRect& Frame) = 0;
    virtual void SetCaption(const std::string& Caption) = 0;
    virtual void Show(TNativeShowState State) = 0;
    virtual void Hide() = 0;
    // In client coordinates: Invalidate schedules, Repaint paints before it returns.
    virtual void Invalidate(const TNativeRect& Rect) = 0;
    virtual void Repaint(const TNativeRect& Rect) = 0;
    // The windowless control at Index in NativeAccessibleItems shows something else now; a
    // driver without assistive technology support has nobody to tell.
    virtual void AccessibleItemChanged(int /*Index*/) {}
    // A push button inside this window; destroy it before the form.
    virtual std::unique_ptr<TNativeButton> CreateButton(TNativeButtonEvents& Events) = 0;
};

class TNativeDriver
{
public:
    virtual ~TNativeDriver() = default;

    virtual std::unique_ptr<TNativeForm> CreateForm(TNativeFormEvents& Events,
                                                    const TNativeFormStart& Start) = 0;

    // Dispatches events until QuitMessageLoop; nested loops (the error box) may run inside.
    virtual void RunMessageLoop() = 0;
    virtual void QuitMessageLoop() = 0;
    // Runs Call from the loop once the events queued now have been handled.
    virtual void Post(std::function<void()> Call) = 0;

    // The error box: OK button, error icon, modal for the whole application; the window that
    // was active before, and its focus, get them back afterwards.
    virtual void ShowErrorBox(const std::string& Caption, const std::string& Text) = 0;
    virtual void CancelMouseCapture() = 0;

    virtual int PixelsPerInch() = 0;
    // The density of the monitor that shows most of Frame, where monitors differ.
    virtual int PixelsPerInchAt(const TNativeRect& /*Frame*/) { return PixelsPerInch(); }
    virtual int TextHeight(const TNativeFont& Font, const std::string& Text) = 0;
    // A system colour by its index (SystemColors.hpp).
    virtual TNativeColor SystemColor(int Index) = 0;
};

// The driver in use, or null when there is no window system (the default). The installer keeps
// ownership and uninstalls it before destroying it.
void InstallNativeDriver(TNativeDriver* Driver) noexcept;
TNativeDriver* NativeDriver() noexcept;
