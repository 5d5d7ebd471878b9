/*
 * Values travel as finished JSON text: window text is converted and quoted, and the result goes
 * into an object or a list exactly as it stands. Plain text therefore has to pass through Quoted
 * before it reaches Field or List.
 */
#pragma once

// What the accessibility probes print: JSON built field by field, with the texts the window
// hands out turned from UTF-16 into UTF-8.

#include <windows.h>

#include <ole2.h>

#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

inline std::string Utf8(const wchar_t* Text, std::size_t Length)
{
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (Length == 0)
        return {};
    // The first call only measures. With an explicit length no terminator is counted, so size is
    // exactly the text.
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), nullptr, 0,
                                           nullptr, nullptr);
    std::string result(static_cast<std::size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, Text, static_cast<int>(Length), result.data(), size, nullptr,
                          nullptr);
    return result;
}

inline std::string Quoted(const std::string& Text)
{
    std::string result = "\"";
    for (const char c : Text) {
        if (c == '"' || c == '\\') {
            result += '\\';
            result += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
            result += escaped;
        } else {
            result += c;
        }
    }
    return result + "\"";
}

// A BSTR as JSON: null when there is none.
inline std::string QuotedBstr(BSTR Text)
{
    return Text == nullptr ? "null" : Quoted(Utf8(Text, ::SysStringLen(Text)));
}

// A quoted string, as JSON has no hexadecimal numbers: S_OK gives "0x00000000".
inline std::string Hex(HRESULT Result)
{
    char text[16];
    std::snprintf(text, sizeof(text), "\"0x%08lx\"", static_cast<unsigned long>(Result));
    return text;
}

class JsonObject
{
public:
    void Field(const char* Name, const std::string& Value)
    {
        // More than the opening brace means a field is already there.
        if (FText.size() > 1)
            FText += ", ";
        FText += '"';
        FText += Name;
        FText += "\": ";
        FText += Value;
    }
    // Closes a copy, so fields can still be added afterwards.
    std::string Text() const { return FText + "}"; }

private:
    std::string FText = "{";
};

inline std::string List(const std::vector<std::string>& Items)
{
    std::string result = "[";
    for (std::size_t i = 0; i < Items.size(); ++i) {
        if (i > 0)
            result += ", ";
        result += Items[i];
    }
    return result + "]";
}
