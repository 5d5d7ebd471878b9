#include "Resources.hpp"

#include <windows.h>
// The layer names resource types by these words; windows.h defines them as numeric ids.
#undef RT_RCDATA
#undef RT_ICON
#undef RT_GROUP_ICON

#include <array>
#include <cstdint>
#include <deque>
#include <exception>
#include <string>
#include <vector>

// On Windows the resources are the executable's own, compiled by windres from the script the form
// compiler writes. The table is gathered once through FindResource, LoadResource and
// LockResource, so lookups match names the same way on both systems and tests can install a
// changed copy of it as they do on Linux.

namespace {

struct TResourceType
{
    LPCSTR Id;
    std::string_view Name;
};

const std::array<TResourceType, 3> TableTypes = {{
    {MAKEINTRESOURCEA(10), RT_RCDATA},
    {MAKEINTRESOURCEA(3), RT_ICON},
    {MAKEINTRESOURCEA(14), RT_GROUP_ICON},
}};

struct TNameCollector
{
    std::vector<std::string> Names;
    std::exception_ptr Failure;
};

BOOL CALLBACK CollectName(HMODULE, LPCSTR, LPSTR Name, LONG_PTR Collector) noexcept
{
    auto& collector = *reinterpret_cast<TNameCollector*>(Collector);
    try {
        // A numeric id is spelt "#<id>", which FindResource also accepts.
        if (IS_INTRESOURCE(Name)) {
            std::string& id = collector.Names.emplace_back(1, '#');
            id += std::to_string(reinterpret_cast<std::uintptr_t>(Name));
        } else {
            collector.Names.emplace_back(Name);
        }
        return TRUE;
    } catch (...) {
        collector.Failure = std::current_exception();
        return FALSE;
    }
}

class TModuleResources
{
public:
    TModuleResources()
    {
        const HMODULE module = ::GetModuleHandleA(nullptr);
        for (const TResourceType& type : TableTypes) {
            TNameCollector collector;
            // Fails with ERROR_RESOURCE_TYPE_NOT_FOUND when the module has none of the type.
            ::EnumResourceNamesA(module, type.Id, CollectName,
                                 reinterpret_cast<LONG_PTR>(&collector));
            if (collector.Failure)
                std::rethrow_exception(collector.Failure);
            for (std::string& name : collector.Names)
                Add(module, type, std::move(name));
        }
    }

    std::span<const TResourceEntry> Table() const noexcept { return FTable; }

private:
    void Add(HMODULE Module, const TResourceType& Type, std::string Name)
    {
        const HRSRC found = ::FindResourceA(Module, Name.c_str(), Type.Id);
        if (found == nullptr)
            return;
        const DWORD size = ::SizeofResource(Module, found);
        const HGLOBAL loaded = ::LoadResource(Module, found);
        const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
        if (data == nullptr)
            return;
        // Resources stay mapped with the executable; nothing is freed.
        const std::string& stored = FNames.emplace_back(std::move(Name));
        FTable.push_back({Type.Name, stored, {static_cast<const std::uint8_t*>(data), size}});
    }

    std::deque<std::string> FNames; // stable addresses for the table's names
    std::vector<TResourceEntry> FTable;
};

} // namespace

std::span<const TResourceEntry> ProgramResources()
{
    static const TModuleResources resources;
    return resources.Table();
}
