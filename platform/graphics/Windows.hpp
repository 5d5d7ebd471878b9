#pragma once

#include "SysUtils.hpp"

#include <cstddef>
#include <memory>

// The logical-palette calls of the window system's drawing interface, as the program uses them.
// Handles are opaque, never reused, and checked on every call: a null, stale or deleted handle
// makes the call fail (0 / FALSE), it never touches memory.

using UINT = unsigned int;
using BOOL = int;
inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

struct HPALETTE__;
using HPALETTE = HPALETTE__*;
using HGDIOBJ = void*;

struct PALETTEENTRY
{
    BYTE peRed = 0;
    BYTE peGreen = 0;
    BYTE peBlue = 0;
    BYTE peFlags = 0;

    friend bool operator==(const PALETTEENTRY&, const PALETTEENTRY&) = default;
};

inline constexpr WORD PaletteVersion = 0x300;
inline constexpr UINT MaxPaletteEntries = 256;

// Room for the largest palette the layer keeps, so a description is an ordinary value with
// no trailing-array tricks; palNumEntries says how many entries count.
struct LOGPALETTE
{
    WORD palVersion = 0;
    WORD palNumEntries = 0;
    PALETTEENTRY palPalEntry[MaxPaletteEntries] = {};
};

// Null when the description is not version 0x300 with 1 to 256 entries.
HPALETTE CreatePalette(const LOGPALETTE* Description);
// The number of entries set; 0 when the handle or the range is not valid.
UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, const PALETTEENTRY* Entries);
// With Entries null: the palette's entry count. Otherwise the number copied, 0 on failure.
UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, PALETTEENTRY* Entries);
BOOL DeleteObject(HGDIOBJ Object);

// Number × Numerator / Denominator through a 64-bit product, rounded to the nearest integer
// (halves away from zero); -1 when Denominator is 0 or the result does not fit in 32 bits.
int MulDiv(int Number, int Numerator, int Denominator);

namespace Diagnostics {
// Palettes created and not yet deleted: the measure of a palette leak.
std::size_t LivePaletteCount();
} // namespace Diagnostics

// Owns a palette handle: deletes it when the owner goes, unless it was released to a new owner
// first.
struct TPaletteDeleter
{
    void operator()(HPALETTE Palette) const noexcept { DeleteObject(Palette); }
};
using TPaletteGuard = std::unique_ptr<HPALETTE__, TPaletteDeleter>;
