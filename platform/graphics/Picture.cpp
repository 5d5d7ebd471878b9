/*
 * Holds one graphic and passes its change notices on to the picture's own OnChange. Replacements
 * go through Install, which hooks up the new graphic, and then Changed, because Install itself
 * does not notify. Assign and ReadData fill a new bitmap before installing it, so an exception on
 * the way leaves the old graphic in place.
 */
#include "Graphics.hpp"

#include "FormStreamFormat.hpp"
#include "Streams.hpp"

#include <array>

TPicture::TPicture() = default;

TPicture::~TPicture() = default;

// An empty picture, or one with another kind of graphic, gets a new bitmap here, so this getter
// can replace the graphic and fire OnChange.
TBitmap* TPicture::Bitmap()
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(FGraphic.get()))
        return bitmap;
    Install(std::make_unique<TBitmap>());
    Changed();
    return static_cast<TBitmap*>(FGraphic.get());
}

void TPicture::Assign(TPersistent* Source)
{
    auto* bitmap = dynamic_cast<TBitmap*>(Source);
    if (bitmap == nullptr) {
        TPersistent::Assign(Source);
        return;
    }
    auto copy = std::make_unique<TBitmap>();
    copy->Assign(bitmap);
    Install(std::move(copy));
    Changed();
}

void TPicture::SaveToFile(const String& FileName) const
{
    if (FGraphic)
        FGraphic->SaveToFile(FileName);
}

void TPicture::ReadData(TStream& Stream)
{
    BYTE nameLength = 0;
    Stream.ReadBuffer(&nameLength, 1);
    // The length is a single byte, so 255 characters hold the longest possible name.
    std::array<char, 255> name{};
    Stream.ReadBuffer(name.data(), nameLength);
    const std::string_view className(name.data(), nameLength);
    // Bitmaps are the only graphics the layer knows; the name must match exactly, case included.
    if (className != PictureClassName)
        throw EClassNotFound(Format(Messages::SClassNotFound, {className}));
    auto bitmap = std::make_unique<TBitmap>();
    bitmap->ReadData(Stream);
    Install(std::move(bitmap));
    Changed();
}

void TPicture::Install(std::unique_ptr<TGraphic> Graphic)
{
    FGraphic = std::move(Graphic);
    // The handler captures this picture's address, so the graphic must not outlive the picture
    // with it still set.
    FGraphic->OnChange = [this](TObject*) { Changed(); };
}

void TPicture::Changed()
{
    if (OnChange)
        OnChange(this);
}
