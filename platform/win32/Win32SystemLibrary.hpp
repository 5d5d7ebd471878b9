#pragma once

#include <windows.h>

// The two calls through which the driver reaches the DLLs it loads at run time. The driver's
// tests put their own in place, to watch what is asked for or to answer as an older Windows
// would; everything else leaves them as they are.
struct TSystemLibraryCalls
{
    decltype(&::LoadLibraryExW) LoadLibraryExW = &::LoadLibraryExW;
    decltype(&::GetProcAddress) GetProcAddress = &::GetProcAddress;
};
TSystemLibraryCalls& SystemLibraryCalls() noexcept;

// A DLL of Windows' own, loaded at run time from the system folder only, never from beside the
// program or from the current folder, and freed with this object.
class TSystemLibrary
{
public:
    explicit TSystemLibrary(const wchar_t* Name) noexcept;
    ~TSystemLibrary();
    TSystemLibrary(const TSystemLibrary&) = delete;
    TSystemLibrary& operator=(const TSystemLibrary&) = delete;

    // Function becomes the exported function Name, typed as its declaration; null, and false
    // returned, when the DLL or the function is missing.
    template <typename TFunction> bool Find(TFunction*& Function, const char* Name) const noexcept
    {
        Function = reinterpret_cast<TFunction*>(FindAddress(Name));
        return Function != nullptr;
    }

private:
    void* FindAddress(const char* Name) const noexcept;

    HMODULE FModule;
};
