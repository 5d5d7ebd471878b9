/*
 * Looks up functions of three system DLLs by name and gathers their addresses in one table, which
 * is handed out whole or not at all. LoadComLibraries builds the table on its first call and
 * returns it or null. ComLibraries goes through the same call but ends the process on null, so its
 * callers need an earlier LoadComLibraries that succeeded.
 */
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
        // &= evaluates its right side even when FComplete is already false, so one miss doesn't
        // stop the later lookups, but it decides the outcome: true, false, true leaves false.
        FComplete &= FOle.Find(f.CoInitializeEx, "CoInitializeEx");
        FComplete &= FOle.Find(f.CoUninitialize, "CoUninitialize");
        FComplete &= FOle.Find(f.CoCreateInstance, "CoCreateInstance");
        FComplete &= FOle.Find(f.CoDisconnectObject, "CoDisconnectObject");
        FComplete &= FAutomation.Find(f.SysAllocStringLen, "SysAllocStringLen");
        FComplete &= FAutomation.Find(f.SysFreeString, "SysFreeString");
        FComplete &= FAutomation.Find(f.VariantClear, "VariantClear");
        FComplete &= FAutomation.Find(f.LoadRegTypeLib, "LoadRegTypeLib");
        FComplete &= FAutomation.Find(f.LoadTypeLibEx, "LoadTypeLibEx");
        FComplete &= FAutomation.Find(f.DispGetIDsOfNames, "DispGetIDsOfNames");
        FComplete &= FAutomation.Find(f.DispInvoke, "DispInvoke");
        FComplete &=
            FAccessibility.Find(f.AccessibleObjectFromWindow, "AccessibleObjectFromWindow");
        FComplete &= FAccessibility.Find(f.CreateStdAccessibleObject, "CreateStdAccessibleObject");
        FComplete &= FAccessibility.Find(f.LresultFromObject, "LresultFromObject");
    }

    // The pointer leads into this object, so it stays valid only as long as the object lives.
    const TComLibraries* Functions() const noexcept { return FComplete ? &FFunctions : nullptr; }

private:
    TSystemLibrary FOle;
    TSystemLibrary FAutomation;
    TSystemLibrary FAccessibility;
    TComLibraries FFunctions{};
    // Set before the constructor's body runs; the &= chain there needs true to start from.
    bool FComplete = true;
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
