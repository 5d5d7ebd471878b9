#pragma once

#include "Classes.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Published information: what the form reader may set, create and bind, declared by each class
// in a small explicit table, in declaration order.

// A property value as the binary form stream carries it.
struct TStoredValue
{
    enum class TKind
    {
        Integer,
        String,
        Ident,
        Boolean,
        Binary,
        Set
    };

    TKind Kind = TKind::Integer;
    std::int32_t Integer = 0;
    bool Boolean = false;
    std::string Text;                // String and Ident
    std::vector<std::uint8_t> Bytes; // Binary
    std::vector<std::string> Names;  // Set
};

struct TClassInfo;

// Finds the handlers a stored event value may name: the published methods of the form being
// read.
class TMethodLookup
{
public:
    TMethodLookup(const TClassInfo& RootClass, TPersistent& Root)
        : FRootClass(RootClass), FRoot(Root)
    {
    }
    // Empty when the form publishes no handler of that name.
    TNotifyEvent Find(std::string_view Name) const;

private:
    const TClassInfo& FRootClass;
    TPersistent& FRoot;
};

struct TPropertyInfo
{
    std::string_view Name;
    // A leaf property: stores the value; false when the value does not fit.
    bool (*Set)(TPersistent& Instance, const TStoredValue& Value,
                const TMethodLookup& Methods) = nullptr;
    // An object property (Font, Picture): the object a dotted path continues into, and its class.
    TPersistent* (*Object)(TPersistent& Instance) = nullptr;
    const TClassInfo* (*ObjectClass)() = nullptr;
};

struct TPublishedField
{
    std::string_view Name;
    const TClassInfo* (*FieldClass)();
    // Stores the component in the field (null clears it); false when its class does not fit.
    bool (*Attach)(TPersistent& Owner, TComponent* Component);
};

struct TPublishedMethod
{
    std::string_view Name;
    TNotifyEvent (*Bind)(TPersistent& Instance);
};

struct TClassInfo
{
    std::string_view ClassName;
    const TClassInfo* Parent = nullptr;
    std::span<const TPropertyInfo> Properties = {};
    // Null for classes the reader never creates (forms, fonts, pictures).
    TComponent* (*Create)(TComponent* Owner) = nullptr;
    std::span<const TPublishedField> Fields = {};
    std::span<const TPublishedMethod> Methods = {};

    // These look through the parent classes too.
    const TPropertyInfo* FindProperty(std::string_view Name) const;
    const TPublishedField* FindField(std::string_view Name) const;
    const TPublishedMethod* FindMethod(std::string_view Name) const;
};

// The class registry: classes the reader may create by name when no published field names them.
// The program registers none. Installing a table returns the one it replaces, for the caller to
// put back; the table must stay valid while it is installed.
std::span<const TClassInfo* const>
InstallClassRegistry(std::span<const TClassInfo* const> Classes) noexcept;
// The first registered class of that name; null when none is.
const TClassInfo* GetClass(std::string_view ClassName);

// The published class of a layer type; each layer class that publishes defines its own.
template <class T> const TClassInfo& ClassInfoOf();

namespace Published {

template <typename MemberPointer> struct TMemberTraits;
template <class Class, class Type> struct TMemberTraits<Type * Class::*>
{
    using Owner = Class;
    using Field = Type;
};
template <class Class> struct TMemberTraits<void (Class::*)(TObject*)>
{
    using Owner = Class;
};

// A published component field, e.g. Field<&TForm1::Button1>("Button1").
template <auto Member> constexpr TPublishedField Field(std::string_view Name)
{
    using Traits = TMemberTraits<decltype(Member)>;
    using FieldType = typename Traits::Field;
    return {Name, [] { return &ClassInfoOf<FieldType>(); },
            [](TPersistent& Owner, TComponent* Component) {
                auto* typed = dynamic_cast<FieldType*>(Component);
                auto* form = dynamic_cast<typename Traits::Owner*>(&Owner);
                if (form == nullptr || (Component != nullptr && typed == nullptr))
                    return false;
                form->*Member = typed;
                return true;
            }};
}

// A published event handler, e.g. Method<&TForm1::Button1Click>("Button1Click").
template <auto Member> constexpr TPublishedMethod Method(std::string_view Name)
{
    using Owner = typename TMemberTraits<decltype(Member)>::Owner;
    return {Name, [](TPersistent& Instance) -> TNotifyEvent {
                auto* self = dynamic_cast<Owner*>(&Instance);
                if (self == nullptr)
                    return {};
                return [self](TObject* Sender) { (self->*Member)(Sender); };
            }};
}

} // namespace Published
