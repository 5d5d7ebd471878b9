#include "ResourceStream.hpp"

#include "Resources.hpp"

namespace {

std::span<const std::uint8_t> RequireResource(const String& name, std::string_view type)
{
    const auto data = FindResourceData(type, name);
    if (!data)
        throw EResNotFound(Format(Messages::SResNotFound, {name}));
    return *data;
}

} // namespace

TResourceStream::TResourceStream(const String& ResName, std::string_view ResType)
    : TMemoryStream(RequireResource(ResName, ResType))
{
}

std::size_t TResourceStream::Write(const void* /*Buffer*/, std::size_t /*Count*/)
{
    return 0;
}
