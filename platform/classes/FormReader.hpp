#pragma once

#include "Classes.hpp"

#include <functional>

class TStream;
struct TClassInfo;

// Gives a newly read component its place under the object it was stored in.
using TAdoptChild = std::function<void(TComponent& Child, TComponent& Parent)>;

// Reads a binary form stream ("TPF0", then the object tree) into Root: sets its properties,
// creates each child with Root as owner, attaches it to the published field of the same name,
// binds events to Root's published handlers, and sends every object its loaded notification in
// reading order once the whole tree is read. On failure nothing it created survives and the
// exception goes on.
void ReadComponentTree(TStream& Stream, TComponent& Root, const TClassInfo& RootClass,
                       const TAdoptChild& Adopt);
