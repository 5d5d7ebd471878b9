#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace formc {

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
std::string ResourceSource(std::span<const EmbeddedResource> resources,
                           std::string_view headerInclude);

} // namespace formc
