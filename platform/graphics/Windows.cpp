/*
 * Keeps palettes in one table that maps handle numbers to entries. A handle is looked up as a
 * number and not followed as a pointer, which is why a stale one merely fails. CreatePalette adds
 * to the table, DeleteObject removes from it, and the calls that set and get entries pass through
 * Find and RangeFits before they copy. MulDiv stands apart and uses none of this state.
 */
#include "Windows.hpp"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

struct PaletteTable
{
    using TEntries = TLayerVector<PALETTEENTRY>;
    std::unordered_map<std::uintptr_t, TEntries, std::hash<std::uintptr_t>,
                       std::equal_to<std::uintptr_t>,
                       TLayerAllocator<std::pair<const std::uintptr_t, TEntries>>>
        Live;
    // Starts above zero and only counts up, so a new handle is neither null nor equal to a deleted
    // one.
    std::uintptr_t NextHandle = 0x1000;
};

PaletteTable& Palettes()
{
    static PaletteTable table;
    return table;
}

// The pointer stays good while other palettes come and go, since unordered_map does not move its
// elements, but it ends with the palette's own deletion.
PaletteTable::TEntries* Find(const void* Handle)
{
    auto& live = Palettes().Live;
    const auto found = live.find(reinterpret_cast<std::uintptr_t>(Handle));
    return found == live.end() ? nullptr : &found->second;
}

bool RangeFits(const PaletteTable::TEntries& Entries, UINT Start, UINT Count)
{
    // Comparing Count with what is left avoids Start + Count, which could wrap. Of 256 entries,
    // Start 250 allows a Count of 6 but not 7; Start 256 fails even with Count 0.
    return Start < Entries.size() && Count <= Entries.size() - Start;
}

} // namespace

HPALETTE CreatePalette(const LOGPALETTE* Description)
{
    if (Description == nullptr || Description->palVersion != PaletteVersion ||
        Description->palNumEntries == 0 || Description->palNumEntries > MaxPaletteEntries)
        return nullptr;
    PaletteTable& table = Palettes();
    const std::uintptr_t handle = table.NextHandle++;
    table.Live.emplace(
        handle, PaletteTable::TEntries(Description->palPalEntry,
                                       Description->palPalEntry + Description->palNumEntries));
    return reinterpret_cast<HPALETTE>(handle);
}

UINT SetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, const PALETTEENTRY* Entries)
{
    PaletteTable::TEntries* entries = Find(Palette);
    if (entries == nullptr || Entries == nullptr || !RangeFits(*entries, Start, Count))
        return 0;
    std::copy(Entries, Entries + Count, entries->begin() + Start);
    return Count;
}

UINT GetPaletteEntries(HPALETTE Palette, UINT Start, UINT Count, PALETTEENTRY* Entries)
{
    const PaletteTable::TEntries* entries = Find(Palette);
    if (entries == nullptr)
        return 0;
    // This query comes before the range check, so Start and Count do not matter when Entries is
    // null.
    if (Entries == nullptr)
        return static_cast<UINT>(entries->size());
    if (!RangeFits(*entries, Start, Count))
        return 0;
    std::copy(entries->begin() + Start, entries->begin() + Start + Count, Entries);
    return Count;
}

BOOL DeleteObject(HGDIOBJ Object)
{
    return Palettes().Live.erase(reinterpret_cast<std::uintptr_t>(Object)) == 1 ? TRUE : FALSE;
}

std::size_t Diagnostics::LivePaletteCount()
{
    return Palettes().Live.size();
}

int MulDiv(int Number, int Numerator, int Denominator)
{
    if (Denominator == 0)
        return -1;
    const std::int64_t product = std::int64_t{Number} * Numerator;
    // Half the denominator is added to the absolute product before dividing, and the sign returns
    // afterwards. For -7 * 1 / 2 that is (7 + 1) / 2 = 4, then -4. The denominator is widened
    // before it is negated, because the lowest int has no positive counterpart.
    const std::int64_t magnitude =
        ((product < 0 ? -product : product) +
         (Denominator < 0 ? -std::int64_t{Denominator} : std::int64_t{Denominator}) / 2) /
        (Denominator < 0 ? -std::int64_t{Denominator} : std::int64_t{Denominator});
    const std::int64_t result = (product < 0) != (Denominator < 0) ? -magnitude : magnitude;
    // The -1 for failure is also an ordinary result, as for -1 * 1 / 1, so the value alone does
    // not tell a caller which it was.
    if (result < INT32_MIN || result > INT32_MAX)
        return -1;
    return static_cast<int>(result);
}
