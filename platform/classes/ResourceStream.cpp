#include "ResourceStream.hpp"

#include "Resources.hpp"

#include <algorithm>
#include <cstring>

TResourceStream::TResourceStream(const String& ResName, std::string_view ResType)
{
    const auto data = FindResourceData(ResType, ResName);
    if (!data)
        throw EResNotFound(Format(Messages::SResNotFound, {ResName}));
    FData = *data;
}

std::size_t TResourceStream::Read(void* Buffer, std::size_t Count)
{
    const std::size_t available = FData.size() - FPosition;
    const std::size_t moved = std::min(Count, available);
    if (moved != 0)
        std::memcpy(Buffer, FData.data() + FPosition, moved);
    FPosition += moved;
    return moved;
}

std::size_t TResourceStream::Write(const void* /*Buffer*/, std::size_t /*Count*/)
{
    return 0;
}

std::int64_t TResourceStream::Seek(std::int64_t Offset, TSeekOrigin Origin)
{
    std::int64_t base = 0;
    if (Origin == TSeekOrigin::soCurrent)
        base = static_cast<std::int64_t>(FPosition);
    else if (Origin == TSeekOrigin::soEnd)
        base = static_cast<std::int64_t>(FData.size());
    const std::int64_t target =
        std::clamp<std::int64_t>(base + Offset, 0, static_cast<std::int64_t>(FData.size()));
    FPosition = static_cast<std::size_t>(target);
    return target;
}
