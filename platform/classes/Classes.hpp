#pragma once

#include "SysUtils.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class TObject
{
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;

    // Objects of the layer come from the heap like any other, but a request the heap cannot
    // meet is EOutOfMemory (OutOfMemoryError), as the platform reports it.
    static void* operator new(std::size_t Size);
    static void operator delete(void* Memory) noexcept;

    // Runs once the most derived constructor has finished, for objects the layer creates by
    // class (forms read their stored description here, where their published fields exist).
    virtual void AfterConstruction() {}
};

// An event handler bound to one object's method; empty when nothing is bound.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TPersistent : public TObject
{
public:
    // Copies the state of Source into this object; the default knows no source and raises.
    virtual void Assign(TPersistent* Source);
};

// Owner-managed lifetime: an owner destroys the components it owns, last created first, and a
// component destroyed earlier leaves its owner's list.
class TComponent : public TPersistent
{
public:
    explicit TComponent(TComponent* AOwner);
    ~TComponent() override;

    TComponent* Owner() const noexcept { return FOwner; }
    const String& Name() const noexcept { return FName; }
    void SetName(const String& Value) { FName = Value; }
    int ComponentCount() const noexcept { return static_cast<int>(FComponents.size()); }
    TComponent* Components(int Index) const
    {
        return FComponents.at(static_cast<std::size_t>(Index));
    }

    // Sent once the whole stored description of the owning form has been read.
    virtual void Loaded() {}

private:
    void InsertComponent(TComponent* Component);
    void RemoveComponent(TComponent* Component);

    TComponent* FOwner = nullptr;
    String FName;
    std::vector<TComponent*> FComponents;
};
