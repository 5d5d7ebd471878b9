#pragma once

#include "Classes.hpp"
#include "SystemColors.hpp"
#include "Windows.hpp"

#include <cstdint>
#include <memory>
#include <string_view>

class TStream;
class TBitmapImage;
class TDeviceIndependentImage;

enum TPixelFormat
{
    pfDevice,
    pf1bit,
    pf4bit,
    pf8bit,
    pf15bit,
    pf16bit,
    pf24bit,
    pf32bit,
    pfCustom
};

class TGraphic : public TPersistent
{
public:
    virtual bool Empty() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;

    virtual void LoadFromStream(TStream& Stream) = 0;
    virtual void SaveToStream(TStream& Stream) const = 0;
    // Creates the file (create mode), writes the graphic and closes the file on every path.
    void SaveToFile(const String& FileName) const;

    TNotifyEvent OnChange;

protected:
    void Changed();
};

class TBitmap : public TGraphic
{
public:
    TBitmap();
    ~TBitmap() override;

    bool Empty() const override;
    int Width() const override;
    int Height() const override;
    TPixelFormat PixelFormat() const;
    HPALETTE Palette() const;

    // Each setter rebuilds the image zero-filled at the new shape: callers that set a shape
    // write the pixels afterwards.
    void SetWidth(int Value);
    void SetHeight(int Value);
    void SetPixelFormat(TPixelFormat Value);
    // Takes the handle over (no copy): the image deletes it when its last bitmap lets go. The
    // colour table becomes the palette's entries with their flags dropped. When the setter
    // fails the handle stays the caller's.
    void SetPalette(HPALETTE Value);

    // Row Row counted from the top; gives this bitmap an image of its own first when the image
    // is shared. Valid until the next setter or load.
    BYTE* ScanLine(int Row);

    // Shares Source's image (no pixel copy) when Source is a TBitmap.
    void Assign(TPersistent* Source) override;

    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    // The stored form of a bitmap inside a picture payload: a 32-bit size, then the file.
    void ReadData(TStream& Stream);

    bool SharesImageWith(const TBitmap& Other) const noexcept;
    // The image as stored, for drawing it; null without one. Valid until the next setter or load.
    const TDeviceIndependentImage* DeviceIndependentImage() const noexcept;

private:
    void Rebuild(int Width, int Height, WORD BitCount);

    std::shared_ptr<TBitmapImage> FImage;
};

// Holds at most one graphic; tells its owner when that graphic changes.
class TPicture : public TPersistent
{
public:
    TPicture();
    ~TPicture() override;

    TGraphic* Graphic() const noexcept { return FGraphic.get(); }
    // The bitmap the picture holds; an empty picture gets a new empty bitmap.
    TBitmap* Bitmap();

    // From a TBitmap: a new bitmap sharing its image replaces the graphic, one change notice.
    void Assign(TPersistent* Source) override;
    void SaveToFile(const String& FileName) const;
    // The stored picture payload: class name as a short string, then that class's data.
    void ReadData(TStream& Stream);

    TNotifyEvent OnChange;

private:
    void Install(std::unique_ptr<TGraphic> Graphic);
    void Changed();

    std::unique_ptr<TGraphic> FGraphic;
};

// Colours: 0x00BBGGRR for an RGB value, or a system colour index with the high bit set.
using TColor = std::int32_t;
inline constexpr TColor clSystemColor = static_cast<TColor>(0x80000000u);
inline constexpr TColor clWindow = clSystemColor | SystemColorWindow;
inline constexpr TColor clWindowText = clSystemColor | SystemColorWindowText;
inline constexpr TColor clBtnFace = clSystemColor | SystemColorBtnFace;
inline constexpr TColor clBtnText = clSystemColor | SystemColorBtnText;
// The window system's index of a system colour (SystemColors.hpp).
constexpr int SystemColorIndex(TColor Color) noexcept
{
    return Color & 0xFF;
}
// The colour named by a stored identifier ("clBtnFace"); false when the name is unknown.
bool IdentToColor(std::string_view Ident, TColor& Color);

inline constexpr BYTE DEFAULT_CHARSET = 1;
bool IdentToCharset(std::string_view Ident, BYTE& Charset);

enum class TFontStyle
{
    fsBold,
    fsItalic,
    fsUnderline,
    fsStrikeOut
};
using TFontStyles = unsigned; // one bit per TFontStyle
bool IdentToFontStyle(std::string_view Ident, TFontStyle& Style);

class TFont : public TPersistent
{
public:
    BYTE Charset = DEFAULT_CHARSET;
    TColor Color = clWindowText;
    // Negative: character height in pixels without internal leading, as stored forms give it.
    int Height = -11;
    String Name = "MS Sans Serif";
    TFontStyles Style = 0;
    // Set once a stored description has given any of the font's properties: only such a
    // font is scaled to the screen at load.
    bool Stored = false;
};
