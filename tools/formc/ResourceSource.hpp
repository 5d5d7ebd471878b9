#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Formc {

enum class ResourceType
{
    RcData,
    Icon,
    GroupIcon
};

struct EmbeddedResource
{
    ResourceType Type = ResourceType::RcData;
    std::string Name;
    std::vector<std::uint8_t> Data;
};

// The C++ source that embeds the resources as constant byte arrays and defines
// ProgramResources() over them. headerInclude is how the source spells its #include of
// Resources.hpp. Names are emitted as string literals and must be printable ASCII without quotes
// or backslashes.
std::string ResourceSource(std::span<const EmbeddedResource> Resources,
                           std::string_view HeaderInclude);

// A line of a resource script for a resource compiler (windres): the resource NAME of the given
// kind, its bytes read from File. Kind is a script keyword, "RCDATA" or "ICON" (an .ico file,
// which the compiler turns into the image and the group).
struct ScriptResource
{
    std::string Name;
    std::string_view Kind;
    std::string File;
};

// Throws FormcError when a file name cannot be written as a script string (a quote, a
// backslash or a control character in it).
std::string ResourceScript(std::span<const ScriptResource> Resources);

} // namespace Formc
