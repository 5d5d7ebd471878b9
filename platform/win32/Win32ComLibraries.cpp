#include "Win32ComLibraries.hpp"

#include "Win32SystemLibrary.hpp"

#include <cstdlib>

namespace {

class TLoadedComLibraries
{
public:
    TLoadedComLibraries() noexcept
        : FOle(L"ole32.dll"), FAutomation(L"oleaut32.dll"), FAccessibility(L"oleacc.dll")
    {
        TComLibraries& f = FFunctions;
        FOle.Find(f.CoInitializeEx, "CoInitializeEx");
        FOle.Find(f.CoUninitialize, "CoUninitialize");
        FOle.Find(f.CoCreateInstance, "CoCreateInstance");
        FOle.Find(f.CoDisconnectObject, "CoDisconnectObject");
        FAutomation.Find(f.SysAllocStringLen, "SysAllocStringLen");
        FAutomation.Find(f.SysFreeString, "SysFreeString");
        FAutomation.Find(f.VariantClear, "VariantClear");
        FAutomation.Find(f.LoadRegTypeLib, "LoadRegTypeLib");
        FAutomation.Find(f.LoadTypeLibEx, "LoadTypeLibEx");
        FAutomation.Find(f.DispGetIDsOfNames, "DispGetIDsOfNames");
        FAutomation.Find(f.DispInvoke, "DispInvoke");
        FAccessibility.Find(f.AccessibleObjectFromWindow, "AccessibleObjectFromWindow");
        FAccessibility.Find(f.CreateStdAccessibleObject, "CreateStdAccessibleObject");
        FAccessibility.Find(f.LresultFromObject, "LresultFromObject");
        FComplete = f.CoInitializeEx && f.CoUninitialize && f.CoCreateInstance &&
                    f.CoDisconnectObject && f.SysAllocStringLen && f.SysFreeString &&
                    f.VariantClear && f.LoadRegTypeLib && f.LoadTypeLibEx && f.DispGetIDsOfNames &&
                    f.DispInvoke && f.AccessibleObjectFromWindow && f.CreateStdAccessibleObject &&
                    f.LresultFromObject;
    }

    const TComLibraries* Functions() const noexcept { return FComplete ? &FFunctions : nullptr; }

private:
    TSystemLibrary FOle;
    TSystemLibrary FAutomation;
    TSystemLibrary FAccessibility;
    TComLibraries FFunctions{};
    bool FComplete = false;
};

} // namespace

const TComLibraries* LoadComLibraries() noexcept
{
    // Made once, on the first call, and freed after main() has returned, when every window and
    // with it every object that used the DLLs is gone.
    static const TLoadedComLibraries libraries;
    return libraries.Functions();
}

const TComLibraries& ComLibraries() noexcept
{
    const TComLibraries* functions = LoadComLibraries();
    // Reached only after a successful load, which is never undone.
    if (functions == nullptr)
        std::abort();
    return *functions;
}
