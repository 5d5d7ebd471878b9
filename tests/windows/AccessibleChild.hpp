#pragma once

#include <windows.h>

#include <oleauto.h>

// The VARIANT that names child Id of an accessible object (CHILDID_SELF: the object itself), as a
// screen reader passes it to IAccessible. Zero-filled first, as VariantInit leaves it.
inline VARIANT AccessibleChild(long Id) noexcept
{
    VARIANT child{};
    child.vt = VT_I4;
    child.lVal = Id;
    return child;
}
