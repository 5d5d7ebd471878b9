#pragma once

#include <cstdint>
#include <span>
#include <string>

struct TDeviceIndependentImage;
struct TIconImage;

// What the files that include <windows.h> need from the layer, in standard types only: the
// layer's own names (DWORD, BITMAPINFOHEADER, RGBQUAD, BI_RGB, CreatePalette) collide with the
// window system's, so the two never meet in one file.

// A device-independent image checked against its own description, ready for the window system:
// rows bottom first, each padded to whole 32-bit words; for 8 bits per pixel a full table of 256
// colours (blue, green, red, unused; entries the image does not define are black).
struct TDibPixels
{
    int Width = 0;
    int Height = 0;
    int BitCount = 0;
    std::span<const std::uint8_t> Bits;
    std::span<const std::uint8_t> ColorTable; // 256 × 4 bytes for 8 bits per pixel, else empty
};

// EInvalidGraphic ("Bitmap image is not valid") for an image that does not describe itself
// consistently or has a depth other than 8, 24 or 32 bits. The result points into Image and
// into Table, which must both outlive it.
TDibPixels DibPixelsOf(const TDeviceIndependentImage& Image,
                       std::span<std::uint8_t, 256 * 4> Table);

// The icon's 32 × 32 pixels, top row first, red, green, blue, alpha; EInvalidGraphic when the
// image is not that size.
std::span<const std::uint8_t> IconRgbaOf(const TIconImage& Icon);
inline constexpr int IconSide = 32;

// The application's title as the layer computes it from the executable's path.
std::string ApplicationTitle();

// EOSError with the platform's text: "System Error.  Code: <Code>.\r\n<SystemText>".
[[noreturn]] void RaiseOSError(long long Code, const std::string& SystemText);

// For a window procedure's catch block: reports the exception being handled the way the layer
// reports failures inside the message loop. A C++ exception must never unwind through the
// window system's frames.
void ReportEventException() noexcept;

// EOutOfResources ("Out of system resources"): the window system refused a handle and says no
// more than that.
[[noreturn]] void RaiseOutOfResources();
