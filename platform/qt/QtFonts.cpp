#include "QtFonts.hpp"

#include "NativeDriver.hpp"

#include <QFontMetrics>
#include <QStringList>
#include <algorithm>
#include <array>

namespace {

// The classic dialog faces do not exist on Linux. They map to DejaVu Sans (Debian's
// fonts-dejavu-core, the default sans-serif face): at a character height of 11 pixels its
// ascent and descent add up to 13, the height of "0" that stored forms designed at 96 pixels
// per inch were laid out for, so a form built on the original platform comes out at its
// stored size and nothing rescales. Fontconfig's generic sans-serif stands behind it.
constexpr std::array<const char*, 5> ClassicDialogFaces = {
    "MS Sans Serif", "MS Shell Dlg", "MS Shell Dlg 2", "Microsoft Sans Serif", "Tahoma"};
constexpr const char* DialogFace = "DejaVu Sans";
constexpr int DefaultCharacterHeight = 11;

QStringList FamiliesFor(const std::string& Name)
{
    const QString requested = QString::fromUtf8(Name);
    const bool classic =
        std::any_of(ClassicDialogFaces.begin(), ClassicDialogFaces.end(), [&](const char* Face) {
            return requested.compare(QLatin1String(Face), Qt::CaseInsensitive) == 0;
        });
    if (classic || requested.isEmpty())
        return {QString::fromLatin1(DialogFace)};
    return {requested, QString::fromLatin1(DialogFace)};
}

} // namespace

QFont FontFor(const TNativeFont& Font)
{
    QFont font;
    font.setFamilies(FamiliesFor(Font.Name));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(Font.Bold);
    font.setItalic(Font.Italic);
    font.setUnderline(Font.Underline);
    font.setStrikeOut(Font.StrikeOut);

    const int height = Font.Height == 0 ? -DefaultCharacterHeight : Font.Height;
    if (height < 0) {
        font.setPixelSize(-height);
        return font;
    }
    // A positive height is the whole cell, leading included: take the character height that
    // gives a cell of at most that many pixels.
    font.setPixelSize(height);
    const int cell = QFontMetrics(font).height();
    if (cell > height)
        font.setPixelSize(std::max(1, height * height / cell));
    return font;
}
