#include "NativeFile.hpp"

#include <windows.h>

#include <algorithm>
#include <atomic>

namespace NativeFile {

namespace {

std::atomic<std::size_t> g_OpenCount{0};

HANDLE AsHandle(THandle Handle) noexcept
{
    return reinterpret_cast<HANDLE>(Handle);
}

// ReadFile and WriteFile count in 32 bits.
constexpr std::size_t MaxTransfer = std::size_t{1} << 30;

} // namespace

std::optional<THandle> CreateExclusive(const std::string& FileName)
{
    // Shared with nobody: while the result is being written, no other program reads a half
    // picture or writes into it. A read-only or held file is refused before it is truncated.
    const HANDLE handle = ::CreateFileA(FileName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                        CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ++g_OpenCount;
    return reinterpret_cast<THandle>(handle);
}

void Close(THandle Handle) noexcept
{
    --g_OpenCount;
    ::CloseHandle(AsHandle(Handle));
}

std::size_t OpenCount() noexcept
{
    return g_OpenCount;
}

std::size_t Read(THandle Handle, void* Buffer, std::size_t Count)
{
    std::size_t moved = 0;
    while (moved < Count) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min(Count - moved, MaxTransfer));
        if (!::ReadFile(AsHandle(Handle), static_cast<char*>(Buffer) + moved, chunk, &n, nullptr) ||
            n == 0)
            break;
        moved += n;
    }
    return moved;
}

std::size_t Write(THandle Handle, const void* Buffer, std::size_t Count)
{
    std::size_t moved = 0;
    while (moved < Count) {
        DWORD n = 0;
        const auto chunk = static_cast<DWORD>(std::min(Count - moved, MaxTransfer));
        if (!::WriteFile(AsHandle(Handle), static_cast<const char*>(Buffer) + moved, chunk, &n,
                         nullptr) ||
            n == 0)
            break;
        moved += n;
    }
    return moved;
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
