#include "TypInfo.hpp"

#include <algorithm>

namespace {

template <typename Entry>
const Entry* FindIn(const TClassInfo* Info, std::span<const Entry> TClassInfo::*table,
                    std::string_view Name)
{
    for (; Info != nullptr; Info = Info->Parent)
        for (const Entry& entry : Info->*table)
            if (entry.Name == Name)
                return &entry;
    return nullptr;
}

std::vector<const TClassInfo*>& Registry()
{
    static std::vector<const TClassInfo*> classes;
    return classes;
}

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

void RegisterClass(const TClassInfo& Info)
{
    if (GetClass(Info.ClassName) == nullptr)
        Registry().push_back(&Info);
}

void UnRegisterClass(const TClassInfo& Info)
{
    std::erase(Registry(), &Info);
}

const TClassInfo* GetClass(std::string_view ClassName)
{
    for (const TClassInfo* info : Registry())
        if (info->ClassName == ClassName)
            return info;
    return nullptr;
}
