#include "Resources.hpp"

#include <algorithm>
#include <utility>

namespace {

// Installed once by the process entry before any window exists; lookups only read it.
std::span<const TResourceEntry> installedResources;

char AsciiUpper(char Character)
{
    return (Character >= 'a' && Character <= 'z') ? static_cast<char>(Character - 'a' + 'A')
                                                  : Character;
}

// Only ASCII letters fold: the platform compares resource names that way, and it keeps the
// lookup independent of the process locale.
bool SameIgnoringAsciiCase(std::string_view Left, std::string_view Right)
{
    return std::equal(Left.begin(), Left.end(), Right.begin(), Right.end(),
                      [](char L, char R) { return AsciiUpper(L) == AsciiUpper(R); });
}

} // namespace

std::span<const TResourceEntry> InstallResources(std::span<const TResourceEntry> Table)
{
    return std::exchange(installedResources, Table);
}

std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view Type,
                                                              std::string_view Name)
{
    auto found = std::find_if(installedResources.begin(), installedResources.end(),
                              [&](const TResourceEntry& Entry) {
                                  return SameIgnoringAsciiCase(Entry.Type, Type) &&
                                         SameIgnoringAsciiCase(Entry.Name, Name);
                              });
    if (found == installedResources.end())
        return std::nullopt;
    return found->Data;
}
