/*
 * Looks up published properties, fields and methods by exact, case-sensitive name, and classes
 * through a replaceable registry. TMethodLookup turns a found method into an event bound to the
 * root.
 */
#include "TypInfo.hpp"

#include <utility>

namespace {

template <typename Entry>
const Entry* FindIn(const TClassInfo* Info, std::span<const Entry> TClassInfo::*table,
                    std::string_view Name)
{
    // Starts at the class itself and climbs, so an entry there hides a parent's entry of the same
    // name.
    for (; Info != nullptr; Info = Info->Parent)
        for (const Entry& entry : Info->*table)
            if (entry.Name == Name)
                return &entry;
    return nullptr;
}

// Empty until a table is installed, so GetClass finds nothing before then. Only the view is kept,
// not the table.
std::span<const TClassInfo* const> installedClasses;

} // namespace

TNotifyEvent TMethodLookup::Find(std::string_view Name) const
{
    const TPublishedMethod* method = FRootClass.FindMethod(Name);
    return method != nullptr ? method->Bind(FRoot) : TNotifyEvent{};
}

const TPropertyInfo* TClassInfo::FindProperty(std::string_view Name) const
{
    return FindIn(this, &TClassInfo::Properties, Name);
}

const TPublishedField* TClassInfo::FindField(std::string_view Name) const
{
    return FindIn(this, &TClassInfo::Fields, Name);
}

const TPublishedMethod* TClassInfo::FindMethod(std::string_view Name) const
{
    return FindIn(this, &TClassInfo::Methods, Name);
}

std::span<const TClassInfo* const>
InstallClassRegistry(std::span<const TClassInfo* const> Classes) noexcept
{
    return std::exchange(installedClasses, Classes);
}

const TClassInfo* GetClass(std::string_view ClassName)
{
    for (const TClassInfo* info : installedClasses)
        if (info->ClassName == ClassName)
            return info;
    return nullptr;
}
