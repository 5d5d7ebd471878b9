#include "Resources.hpp"

#include <algorithm>
#include <utility>

namespace {

// Installed once by the process entry before any window exists; lookups only read it.
std::span<const TResourceEntry> g_Resources;

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Only ASCII letters fold: the platform compares resource names that way, and it keeps the
// lookup independent of the process locale.
bool SameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return AsciiUpper(x) == AsciiUpper(y); });
}

} // namespace

std::span<const TResourceEntry> InstallResources(std::span<const TResourceEntry> table)
{
    return std::exchange(g_Resources, table);
}

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view type,
                                                              std::string_view name)
{
    auto found =
        std::find_if(g_Resources.begin(), g_Resources.end(), [&](const TResourceEntry& entry) {
            return SameIgnoringAsciiCase(entry.Type, type) &&
                   SameIgnoringAsciiCase(entry.Name, name);
        });
    if (found == g_Resources.end())
        return std::nullopt;
    return found->Data;
}
