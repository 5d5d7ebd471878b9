#include "Unit1.h"

#include "Graphics.hpp"
#include "PublishedClasses.hpp"
#include "Windows.hpp"

#include <memory>

TForm1* Form1 = nullptr;

namespace {

constexpr int ImageSide = 100;
constexpr int SourceBytesPerPixel = 3; // blue, green, red
constexpr const char* ResultFileName = "Image_Test01.bmp";

HPALETTE CreateGrayPalette()
{
    LOGPALETTE description; // all 256 entries zero until each is set below
    description.palVersion = 0x300;
    description.palNumEntries = 256;
    HPALETTE palette = CreatePalette(&description);
    for (UINT i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        const PALETTEENTRY gray{level, level, level, 0};
        SetPaletteEntries(palette, i, 1, &gray);
    }
    return palette;
}

// The gather reads three bytes per pixel across the whole row; a source that is not a 24-bit
// picture at least this wide would have it read past the row, so it is refused up front.
void RequireBlueChannelSource(const TBitmap& Source)
{
    if (Source.Height() > 0 && (Source.PixelFormat() != pf24bit || Source.Width() < ImageSide))
        throw EInvalidGraphic("The source picture must be 24 bits per pixel and at least 100 "
                              "pixels wide");
}

} // namespace

TForm1::TForm1(TComponent* AOwner) : TForm(AOwner) {}

const TClassInfo& TForm1::ClassInfo() const
{
    static const TPublishedField fields[] = {
        Published::Field<&TForm1::Button1>("Button1"),
        Published::Field<&TForm1::Image_temp>("Image_temp"),
        Published::Field<&TForm1::Image1>("Image1"),
    };
    static const TPublishedMethod methods[] = {
        Published::Method<&TForm1::Button1Click>("Button1Click"),
    };
    static const TClassInfo info{"TForm1", &ClassInfoOf<TForm>(), {}, nullptr, fields, methods};
    return info;
}

void TForm1::Button1Click(TObject* /*Sender*/)
{
    TPaletteGuard grayPalette(CreateGrayPalette());

    auto target = std::make_unique<TBitmap>();
    target->SetWidth(ImageSide);
    target->SetHeight(ImageSide);
    target->SetPixelFormat(pf8bit);
    target->SetPalette(grayPalette.get());
    grayPalette.release(); // the target's image owns the palette from here on

    TZeroedBytes samples = AllocMem(ImageSide * ImageSide);

    RequireBlueChannelSource(*Image1->Picture()->Bitmap());
    for (int j = 0; j < ImageSide; ++j) {
        const BYTE* sourceRow = Image1->Picture()->Bitmap()->ScanLine(j);
        for (int i = 0; i < ImageSide; ++i)
            samples[j * ImageSide + i] = sourceRow[SourceBytesPerPixel * i];
    }

    for (int k = 0; k < ImageSide; ++k) {
        BYTE* targetRow = target->ScanLine(k);
        for (int l = 0; l < ImageSide; ++l)
            targetRow[l] = samples[k * ImageSide + l];
    }

    Image_temp->Picture()->Assign(target.get());
    Image_temp->Repaint();

    Image_temp->Picture()->SaveToFile(ResultFileName);
}
