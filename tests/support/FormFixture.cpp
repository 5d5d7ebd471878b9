/*
 * Builds a form with its components set by hand, and moves pictures in and out through memory
 * streams.
 */
#include "FormFixture.hpp"

#include "ExtCtrls.hpp"
#include "Streams.hpp"
#include "Unit1.h"

namespace TestSupport {

std::unique_ptr<TForm1> MakeForm()
{
    auto form = std::make_unique<TForm1>(nullptr);
    // The form is passed as owner, so these raw pointers are not deleted here.
    form->Image1 = new TImage(form.get());
    form->Image_temp = new TImage(form.get());
    form->Button1 = new TButton(form.get());
    return form;
}

void LoadStoredPicture(TImage& Image, const Bytes& File)
{
    TMemoryStream payload(PicturePayload(File));
    Image.Picture()->ReadData(payload);
}

Bytes SavedBytes(const TGraphic& Graphic)
{
    TMemoryStream stream;
    Graphic.SaveToStream(stream);
    return StreamBytes(stream);
}

} // namespace TestSupport
