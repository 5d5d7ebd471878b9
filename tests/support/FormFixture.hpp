#pragma once

#include "BmpBytes.hpp"

#include <memory>

class TForm1;
class TGraphic;
class TImage;

namespace TestSupport {

// The form as the stored description will build it: the three published components, owned by
// the form.
std::unique_ptr<TForm1> MakeForm();

// Loads a BMP file into the image through the stored picture payload, as the form reader does.
void LoadStoredPicture(TImage& Image, const Bytes& File);

// The graphic as a file, written to memory.
Bytes SavedBytes(const TGraphic& Graphic);

} // namespace TestSupport
