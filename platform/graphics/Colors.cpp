/*
 * Translates the identifiers found in stored forms into colours, character sets and font styles.
 * Each public function has its own constant table and leaves the search to Lookup.
 */
#include "Graphics.hpp"

#include <array>
#include <utility>

namespace {

// Compares names exactly, case included, so "clblack" is not found. On a miss Value is left
// untouched, and the caller's earlier value stands.
template <typename T, std::size_t N>
bool Lookup(const std::array<std::pair<std::string_view, T>, N>& Table, std::string_view Ident,
            T& Value)
{
    for (const auto& [name, named] : Table)
        if (name == Ident) {
            Value = named;
            return true;
        }
    return false;
}

} // namespace

bool IdentToColor(std::string_view Ident, TColor& Color)
{
    // The array size must match the number of rows: a larger one would add rows with an empty
    // name, which an empty Ident would match.
    static constexpr std::array<std::pair<std::string_view, TColor>, 10> colors{{
        {"clBlack", 0x000000},
        {"clWhite", 0xFFFFFF},
        {"clGray", 0x808080},
        {"clRed", 0x0000FF},
        {"clGreen", 0x008000},
        {"clBlue", 0xFF0000},
        {"clWindow", clWindow},
        {"clWindowText", clWindowText},
        {"clBtnFace", clBtnFace},
        {"clBtnText", clBtnText},
    }};
    return Lookup(colors, Ident, Color);
}

bool IdentToCharset(std::string_view Ident, BYTE& Charset)
{
    static constexpr std::array<std::pair<std::string_view, BYTE>, 3> charsets{{
        {"ANSI_CHARSET", 0},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"SYMBOL_CHARSET", 2},
    }};
    return Lookup(charsets, Ident, Charset);
}

bool IdentToFontStyle(std::string_view Ident, TFontStyle& Style)
{
    // Gives one style per name; combining several into TFontStyles bits is up to the caller.
    static constexpr std::array<std::pair<std::string_view, TFontStyle>, 4> styles{{
        {"fsBold", TFontStyle::fsBold},
        {"fsItalic", TFontStyle::fsItalic},
        {"fsUnderline", TFontStyle::fsUnderline},
        {"fsStrikeOut", TFontStyle::fsStrikeOut},
    }};
    return Lookup(styles, Ident, Style);
}
