/*
 * Finds a resource by type and name and copies its bytes into the base memory stream, throwing
 * from the constructor's initializer when nothing matches.
 */
#include "ResourceStream.hpp"

#include "Resources.hpp"

namespace {

std::span<const std::uint8_t> RequireResource(const String& Name, std::string_view Type)
{
    const auto data = FindResourceData(Type, Name);
    if (!data)
        throw EResNotFound(Format(Messages::SResNotFound, {Name}));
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
