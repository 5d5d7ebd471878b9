/*
 * Rebuilds a component tree from a binary stream in one pass, looking ahead by a single byte.
 * ReadComponentTree drives a reader whose Read checks the signature and fills the root, after
 * which ReadChildren and ReadChild recurse. A stored object is its class, its name, properties up
 * to an empty path, and children up to a zero byte. Property faults travel as TPropertyFailure
 * until ReadProperties can name the component. FCreated and FAttached grow as each step succeeds,
 * because Discard undoes exactly what they hold.
 */
#include "FormReader.hpp"

#include "FormStreamFormat.hpp"
#include "LittleEndian.hpp"
#include "Streams.hpp"
#include "TypInfo.hpp"

#include <array>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A property-level failure, raised before the component's name and path are known here and
// reported with them by the caller.
struct TPropertyFailure
{
    std::string Message;
};

[[noreturn]] void InvalidStream()
{
    throw EReadError(String(Messages::SInvalidImage));
}

// Serves a single read: the lists are not reset between reads, and the stream, root, class and
// adopt callback are held by reference, so they must outlive it.
class TFormStreamReader
{
public:
    TFormStreamReader(TStream& Stream, TComponent& Root, const TClassInfo& RootClass,
                      const TAdoptChild& Adopt)
        : FStream(Stream), FRoot(Root), FRootClass(RootClass), FAdopt(Adopt),
          FMethods(RootClass, Root)
    {
    }

    void Read()
    {
        std::array<char, 4> signature{};
        FStream.ReadBuffer(signature.data(), signature.size());
        if (signature != FormSignature)
            InvalidStream();

        ReadShortString(); // the root's class: the root already exists
        FRoot.SetName(ReadShortString());
        // The root goes into FLoaded but not FCreated, so Discard never deletes the caller's
        // object.
        FLoaded.push_back(&FRoot);
        ReadProperties(FRoot, FRootClass);
        ReadChildren(FRoot, 1);

        // Waits for the whole tree, so a component's Loaded may rely on objects stored after it.
        // An exception thrown here still leads to Discard.
        for (TComponent* component : FLoaded)
            component->Loaded();
    }

    // Undoes what a failed read built, newest first, so no half-built form stays behind.
    void Discard() noexcept
    {
        // Fields are cleared before the components are deleted, so none is left pointing at a dead
        // object. Properties already set on the root are not rolled back.
        for (const TPublishedField* field : FAttached)
            field->Attach(FRoot, nullptr);
        while (!FCreated.empty()) {
            delete FCreated.back();
            FCreated.pop_back();
        }
    }

private:
    BYTE ReadByte()
    {
        BYTE value = 0;
        FStream.ReadBuffer(&value, 1);
        return value;
    }

    template <typename T> T ReadLittleEndian()
    {
        std::array<std::uint8_t, sizeof(T)> bytes{};
        FStream.ReadBuffer(bytes.data(), bytes.size());
        return FromLittleEndian<T>(bytes);
    }

    // One length byte, then that many characters: 04 46 6F 6E 74 gives "Font". A zero length gives
    // the empty string, which the callers use as the end of a list.
    std::string ReadShortString()
    {
        const BYTE length = ReadByte();
        std::string text(length, '\0');
        FStream.ReadBuffer(text.data(), length);
        return text;
    }

    // A 32-bit length is trusted only as far as the stream really reaches.
    std::vector<std::uint8_t> ReadCountedBytes()
    {
        const auto length = ReadLittleEndian<std::uint32_t>();
        // Checked before allocating: a length of 4294967295 with ten bytes left throws here
        // instead of requesting 4 GiB. Remaining is never negative, so the cast keeps its value.
        if (static_cast<std::uint64_t>(FStream.Remaining()) < length)
            throw EReadError(String(Messages::SReadError));
        auto bytes = LayerRequest([length] { return std::vector<std::uint8_t>(length); });
        FStream.ReadBuffer(bytes.data(), bytes.size());
        return bytes;
    }

    // The leading type byte decides how many bytes follow. The integer cases leave Kind alone
    // because it starts as Integer.
    TStoredValue ReadValue()
    {
        TStoredValue value;
        switch (const BYTE type = ReadByte(); type) {
        case vaInt8:
            // The signed cast extends the sign, so a stored FF becomes -1 and not 255.
            value.Integer = static_cast<std::int8_t>(ReadByte());
            break;
        case vaInt16:
            value.Integer = ReadLittleEndian<std::int16_t>();
            break;
        case vaInt32:
            value.Integer = ReadLittleEndian<std::int32_t>();
            break;
        case vaString:
        case vaIdent:
            value.Kind =
                type == vaString ? TStoredValue::TKind::String : TStoredValue::TKind::Ident;
            value.Text = ReadShortString();
            break;
        case vaLString: {
            value.Kind = TStoredValue::TKind::String;
            const auto bytes = ReadCountedBytes();
            value.Text.assign(bytes.begin(), bytes.end());
            break;
        }
        case vaFalse:
        case vaTrue:
            value.Kind = TStoredValue::TKind::Boolean;
            value.Boolean = type == vaTrue;
            break;
        case vaBinary:
            value.Kind = TStoredValue::TKind::Binary;
            value.Bytes = ReadCountedBytes();
            break;
        case vaSet:
            value.Kind = TStoredValue::TKind::Set;
            for (std::string name = ReadShortString(); !name.empty(); name = ReadShortString())
                value.Names.push_back(std::move(name));
            break;
        default:
            // The length of a value of unknown type is unknown too, so it cannot be skipped to
            // reach the next property.
            throw TPropertyFailure{String(Messages::SInvalidPropertyValue)};
        }
        return value;
    }

    // Follows a dotted path such as "Font.Height" through object properties to its leaf.
    static std::pair<TPersistent*, const TPropertyInfo*>
    Resolve(TPersistent& Instance, const TClassInfo& Info, std::string_view Path)
    {
        TPersistent* target = &Instance;
        const TClassInfo* targetClass = &Info;
        for (;;) {
            // For "Font.Height", dot is 4 and the segment "Font"; Object yields the font, five
            // characters are dropped, and the next round finds no dot and returns the font with
            // its "Height" property.
            const std::size_t dot = Path.find('.');
            const std::string_view segment = Path.substr(0, dot);
            // Catches a leading, doubled or trailing dot: "Font." leaves an empty path for its
            // second round.
            if (segment.empty())
                throw TPropertyFailure{String(Messages::SInvalidPropertyPath)};
            const TPropertyInfo* property = targetClass->FindProperty(segment);
            if (property == nullptr)
                throw TPropertyFailure{Format(Messages::SUnknownProperty, {segment})};
            if (dot == std::string_view::npos)
                return {target, property};
            // A leaf property cannot be followed by a further segment.
            if (property->Object == nullptr)
                throw TPropertyFailure{String(Messages::SInvalidPropertyPath)};
            target = property->Object(*target);
            targetClass = property->ObjectClass();
            Path.remove_prefix(dot + 1);
        }
    }

    void ReadProperty(TPersistent& Instance, const TClassInfo& Info, const std::string& Path)
    {
        const auto [target, property] = Resolve(Instance, Info, Path);
        const TStoredValue value = ReadValue();
        // Set is null when the path stops at an object property that has no setter, such as a bare
        // "Font".
        if (property->Set == nullptr || !property->Set(*target, value, FMethods))
            throw TPropertyFailure{String(Messages::SInvalidPropertyValue)};
    }

    void ReadProperties(TComponent& Component, const TClassInfo& Info)
    {
        for (std::string path = ReadShortString(); !path.empty(); path = ReadShortString()) {
            try {
                ReadProperty(Component, Info, path);
            } catch (const TPropertyFailure& failure) {
                // Only property faults gain the component and path; an EReadError from a stream
                // that ends early passes through unchanged.
                throw EReadError(Format(Messages::SReadingProperty,
                                        {Component.Name(), "->", path, failure.Message}));
            }
        }
    }

    // A stored class is found through the root's published fields first, then the registry.
    const TClassInfo& FindChildClass(const std::string& ClassName) const
    {
        // The most derived form class is searched first. A field class without Create cannot be
        // instantiated, so it is passed over and the registry still gets its chance.
        for (const TClassInfo* info = &FRootClass; info != nullptr; info = info->Parent)
            for (const TPublishedField& field : info->Fields)
                if (const TClassInfo* fieldClass = field.FieldClass();
                    fieldClass->ClassName == ClassName && fieldClass->Create != nullptr)
                    return *fieldClass;
        const TClassInfo* registered = GetClass(ClassName);
        if (registered == nullptr || registered->Create == nullptr)
            throw EClassNotFound(Format(Messages::SClassNotFound, {ClassName}));
        return *registered;
    }

    void ReadChildren(TComponent& Parent, int Depth)
    {
        // The next byte is either zero or the length of a child's class name, 7 for "TButton", so
        // it is only peeked at and left for ReadChild.
        for (BYTE next = PeekByte(); next != 0; next = PeekByte()) {
            // Bounds the recursion, and with it the stack a deeply nested stream can use. The
            // root's children are at depth 1, and the check fires only when a child is really
            // present at the excess depth.
            if (Depth > MaxObjectNesting)
                InvalidStream();
            ReadChild(Parent, Depth);
        }
        ReadByte(); // the end of this object's children
    }

    // Steps back after reading, so the stream must support seeking.
    BYTE PeekByte()
    {
        const BYTE value = ReadByte();
        FStream.Seek(-1, TSeekOrigin::soCurrent);
        return value;
    }

    void ReadChild(TComponent& Parent, int Depth)
    {
        const std::string className = ReadShortString();
        const std::string name = ReadShortString();
        const TClassInfo& childClass = FindChildClass(className);

        // The root owns the child at whatever depth it was stored; its place under Parent comes
        // from FAdopt below.
        TComponent* child = childClass.Create(&FRoot);
        // Recorded at once, so that a failure in any later step deletes it.
        FCreated.push_back(child);
        child->SetName(name);
        // A child without a published field of its name is accepted and simply not attached.
        if (const TPublishedField* field = FRootClass.FindField(name)) {
            if (!field->Attach(FRoot, child))
                InvalidStream();
            FAttached.push_back(field);
        }
        FAdopt(*child, Parent);
        // Added before its own children are read, so a parent gets Loaded ahead of them.
        FLoaded.push_back(child);

        // Properties follow adoption, so setters run on a component that already has its name and
        // its place.
        ReadProperties(*child, childClass);
        ReadChildren(*child, Depth + 1);
    }

    TStream& FStream;
    TComponent& FRoot;
    const TClassInfo& FRootClass;
    const TAdoptChild& FAdopt;
    TMethodLookup FMethods;
    std::vector<TComponent*> FCreated;
    std::vector<const TPublishedField*> FAttached;
    std::vector<TComponent*> FLoaded;
};

} // namespace

void ReadComponentTree(TStream& Stream, TComponent& Root, const TClassInfo& RootClass,
                       const TAdoptChild& Adopt)
{
    // Declared outside the try block so that its lists are still there for Discard in the handler.
    TFormStreamReader reader(Stream, Root, RootClass, Adopt);
    try {
        reader.Read();
    } catch (...) {
        reader.Discard();
        throw;
    }
}
