#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

// One resource linked into the executable. Numeric ids are named "#<id>", as the platform writes
// them, so the icon group's image 1 is the RT_ICON resource "#1".
struct TResourceEntry
{
    std::string_view Type;
    std::string_view Name;
    std::span<const std::uint8_t> Data;
};

inline constexpr std::string_view RT_RCDATA = "RCDATA";
inline constexpr std::string_view RT_ICON = "ICON";
inline constexpr std::string_view RT_GROUP_ICON = "GROUP_ICON";

// The executable's embedded table, defined by the source the form compiler generates.
std::span<const TResourceEntry> ProgramResources();

// The table lookups consult; the process entry installs ProgramResources(), tests install their
// own. The table must outlive every lookup. Returns the table it replaces, so that it can be put
// back.
std::span<const TResourceEntry> InstallResources(std::span<const TResourceEntry> Table);

// Names and types match without regard to ASCII case, as on the original platform.
// nullopt when absent, including before any table is installed.
std::optional<std::span<const std::uint8_t>> FindResourceData(std::string_view Type,
                                                              std::string_view Name);
