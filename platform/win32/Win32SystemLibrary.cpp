#include "Win32SystemLibrary.hpp"

#include <cwchar>

namespace {

// Windows 7 and Server 2008 R2 know the LOAD_LIBRARY_SEARCH_* flags only with KB2533623, and
// refuse them as an invalid parameter without it. Microsoft's way to tell: the update brings
// AddDllDirectory with it.
bool SearchFlagsKnown() noexcept
{
    HMODULE kernel = ::GetModuleHandleW(L"kernel32.dll");
    return kernel != nullptr &&
           SystemLibraryCalls().GetProcAddress(kernel, "AddDllDirectory") != nullptr;
}

// Without the flags, the DLL is named by its full path in the system folder, and the DLLs it
// imports itself are looked for in that folder first (LOAD_WITH_ALTERED_SEARCH_PATH), which is
// what the flag gives where it is known.
HMODULE LoadByFullPath(const wchar_t* Name) noexcept
{
    wchar_t path[MAX_PATH];
    const UINT folder = ::GetSystemDirectoryW(path, MAX_PATH);
    const std::size_t name = std::wcslen(Name);
    if (folder == 0 || folder + 1 + name >= MAX_PATH)
        return nullptr;
    path[folder] = L'\\';
    std::wmemcpy(path + folder + 1, Name, name + 1);
    return SystemLibraryCalls().LoadLibraryExW(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

HMODULE LoadFromSystemFolder(const wchar_t* Name) noexcept
{
    if (!SearchFlagsKnown())
        return LoadByFullPath(Name);
    HMODULE module =
        SystemLibraryCalls().LoadLibraryExW(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (module == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER)
        return LoadByFullPath(Name);
    return module;
}

} // namespace

TSystemLibraryCalls& SystemLibraryCalls() noexcept
{
    static TSystemLibraryCalls calls;
    return calls;
}

TSystemLibrary::TSystemLibrary(const wchar_t* Name) noexcept : FModule(LoadFromSystemFolder(Name))
{
}

TSystemLibrary::~TSystemLibrary()
{
    if (FModule != nullptr)
        ::FreeLibrary(FModule);
}

void* TSystemLibrary::FindAddress(const char* Name) const noexcept
{
    if (FModule == nullptr)
        return nullptr;
    return reinterpret_cast<void*>(SystemLibraryCalls().GetProcAddress(FModule, Name));
}
