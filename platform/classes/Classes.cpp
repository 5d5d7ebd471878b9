/*
 * Ties components into an ownership tree: construction adds a component to its owner's list, and
 * destruction first deletes its children, then takes it off that list.
 */
#include "Classes.hpp"

#include <algorithm>

void* TObject::operator new(std::size_t Size)
{
    return LayerRequest([Size] { return ::operator new(Size); });
}

void TObject::operator delete(void* Memory) noexcept
{
    ::operator delete(Memory);
}

void TPersistent::Assign(TPersistent* /*Source*/)
{
    throw EConvertError(String(Messages::SAssignError));
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner)
{
    if (FOwner != nullptr)
        FOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Done in the body, while FComponents still exists for each child's destructor to erase itself
    // from.
    while (!FComponents.empty())
        delete FComponents.back(); // the child's destructor removes it from the list
    if (FOwner != nullptr)
        FOwner->RemoveComponent(this);
}

void TComponent::InsertComponent(TComponent* Component)
{
    FComponents.push_back(Component);
}

void TComponent::RemoveComponent(TComponent* Component)
{
    std::erase(FComponents, Component);
}
