#include "NativeFile.hpp"

#include <windows.h>

#include <algorithm>

namespace NativeFile {

namespace {

HANDLE AsHandle(THandle Handle) noexcept
{
    return reinterpret_cast<HANDLE>(Handle);
}

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

// Repeats a partial read or write, at most MaxTransfer bytes a call, until Count bytes have
// moved, the call fails or (for a read) the file ends.
template <typename TCall> std::size_t MoveAll(std::size_t Count, TCall Call)
{
    std::size_t moved = 0;
    while (moved < Count) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min(Count - moved, MaxTransfer));
        if (!Call(moved, chunk, &n) || n == 0)
            break;
        moved += n;
    }
    return moved;
}

} // namespace

std::optional<THandle> CreateExclusive(const std::string& FileName)
{
    // Shared with nobody: while the result is being written, no other program reads a half
    // picture or writes into it. A read-only or held file is refused before it is truncated.
    const HANDLE handle = ::CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    return reinterpret_cast<THandle>(handle);
}

void Close(THandle Handle) noexcept
{
    ::CloseHandle(AsHandle(Handle));
}

std::size_t Read(THandle Handle, void* Buffer, std::size_t Count)
{
    return MoveAll(Count, [&](std::size_t Moved, DWORD Chunk, DWORD* Done) {
        return ::ReadFile(AsHandle(Handle), static_cast<char*>(Buffer) + Moved, Chunk, Done,
                          nullptr);
    });
}

std::size_t Write(THandle Handle, const void* Buffer, std::size_t Count)
{
    return MoveAll(Count, [&](std::size_t Moved, DWORD Chunk, DWORD* Done) {
        return ::WriteFile(AsHandle(Handle), static_cast<const char*>(Buffer) + Moved, Chunk, Done,
                           nullptr);
    });
}

std::int64_t Seek(THandle Handle, std::int64_t Offset, TOrigin Origin)
{
    const DWORD method = Origin == TOrigin::Beginning ? FILE_BEGIN
                         : Origin == TOrigin::Current ? FILE_CURRENT
                                                      : FILE_END;
    LARGE_INTEGER distance{};
    distance.QuadPart = Offset;
    LARGE_INTEGER position{};
    if (!::SetFilePointerEx(AsHandle(Handle), distance, &position, method))
        return -1;
    return position.QuadPart;
}

} // namespace NativeFile
