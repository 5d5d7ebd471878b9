#pragma once

#include <windows.h>

// A DLL of Windows' own, loaded at run time from the system folder only, never from beside the
// program or from the current folder, and freed with this object.
class TSystemLibrary
{
public:
    explicit TSystemLibrary(const wchar_t* Name) noexcept
        : FModule(::LoadLibraryExW(Name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32))
    {
    }
    ~TSystemLibrary()
    {
        if (FModule != nullptr)
            ::FreeLibrary(FModule);
    }
    TSystemLibrary(const TSystemLibrary&) = delete;
    TSystemLibrary& operator=(const TSystemLibrary&) = delete;

    // Function becomes the exported function Name, typed as its declaration; null, and false
    // returned, when the DLL or the function is missing.
    template <typename TFunction> bool Find(TFunction*& Function, const char* Name) const noexcept
    {
        Function = FModule == nullptr ? nullptr
                                      : reinterpret_cast<TFunction*>(reinterpret_cast<void*>(
                                            ::GetProcAddress(FModule, Name)));
        return Function != nullptr;
    }

private:
    HMODULE FModule;
};
