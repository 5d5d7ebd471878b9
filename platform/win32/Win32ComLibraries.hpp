#pragma once

#include <windows.h>

#include <oleacc.h>

// COM (ole32), OLE Automation (oleaut32) and the accessibility DLL (oleacc), which the driver
// needs only once a client asks a window for its accessible objects. Imported, Windows would
// load all three and run their start-up before the program's own first line, on every start;
// most starts have no such client. They are loaded together on first use and stay for the rest
// of the process, as imported DLLs would.
struct TComLibraries
{
    decltype(&::CoInitializeEx) CoInitializeEx;
    decltype(&::CoUninitialize) CoUninitialize;
    decltype(&::CoCreateInstance) CoCreateInstance;
    decltype(&::CoDisconnectObject) CoDisconnectObject;
    decltype(&::SysAllocStringLen) SysAllocStringLen;
    decltype(&::SysFreeString) SysFreeString;
    decltype(&::VariantClear) VariantClear;
    decltype(&::LoadRegTypeLib) LoadRegTypeLib;
    decltype(&::LoadTypeLibEx) LoadTypeLibEx;
    decltype(&::DispGetIDsOfNames) DispGetIDsOfNames;
    decltype(&::DispInvoke) DispInvoke;
    decltype(&::AccessibleObjectFromWindow) AccessibleObjectFromWindow;
    decltype(&::CreateStdAccessibleObject) CreateStdAccessibleObject;
    decltype(&::LresultFromObject) LresultFromObject;
};

// Loads the three DLLs the first time it is called; null, then and on every later call, when
// one of them or one of the functions is missing.
const TComLibraries* LoadComLibraries() noexcept;

// The functions, for code that runs only once LoadComLibraries has succeeded: the methods of
// the objects made after it, and the values those objects hand out.
const TComLibraries& ComLibraries() noexcept;
