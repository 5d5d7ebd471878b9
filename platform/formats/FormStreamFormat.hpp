#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// The binary form stream as both its writer (the build-time form compiler) and its reader (the
// layer) know it: a new value type or limit is added here, once.

// "TPF0", then the root object. An object is its class name and its name as short strings, its
// properties (a short-string path and a value each) up to an empty path, its children up to a
// zero byte. Multi-byte numbers are little-endian.
inline constexpr std::array<char, 4> FormSignature{'T', 'P', 'F', '0'};

// The byte ahead of each property value.
enum TValueType : std::uint8_t
{
    vaInt8 = 2,    // one signed byte
    vaInt16 = 3,   // two bytes, signed
    vaInt32 = 4,   // four bytes, signed
    vaString = 6,  // a short string
    vaIdent = 7,   // a short string naming an identifier
    vaFalse = 8,   // no data
    vaTrue = 9,    // no data
    vaBinary = 10, // a 32-bit length, then that many bytes
    vaSet = 11,    // short strings up to an empty one
    vaLString = 12 // a 32-bit length, then that many characters
};

// A short string is a length byte and that many characters.
inline constexpr std::size_t MaxShortStringLength = 255;

// How deep objects may nest below the root. The compiler refuses a deeper description and the
// reader a deeper stream, so a form that compiles also loads, and no input can turn nesting into
// a stack overflow.
inline constexpr int MaxObjectNesting = 32;

// A picture property's binary value: the graphic's class name as a short string, the file's size
// as a 32-bit count, then the BMP file itself. Bitmaps are the only graphics stored.
inline constexpr std::string_view PictureClassName = "TBitmap";
inline constexpr std::size_t PicturePayloadPrefixSize = 1 + PictureClassName.size() + 4;
