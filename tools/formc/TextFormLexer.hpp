#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Formc {

// Keywords and the False/True idents are Pascal words, so their case does not matter.
bool SameWord(std::string_view A, std::string_view B);

// The value of a hex digit, or -1 for any other character.
int HexValue(char C);

enum class TokenKind
{
    Name,
    Integer,
    String,
    Symbol,
    EndOfFile
};

struct Token
{
    TokenKind Kind = TokenKind::EndOfFile;
    // The name, the string's contents with quotes undone, or the one symbol character.
    std::string Text;
    std::int64_t Number = 0;
    int Line = 0;

    bool IsSymbol(char C) const
    {
        return Kind == TokenKind::Symbol && Text.size() == 1 && Text[0] == C;
    }
    bool IsWord(std::string_view Word) const
    {
        return Kind == TokenKind::Name && SameWord(Text, Word);
    }
    bool IsPlainName() const
    {
        return Kind == TokenKind::Name && Text.find('.') == std::string::npos;
    }
};

// The tokens of a form's text description, with the line each starts on. A binary value's
// braces hold raw hex digits, which the token rules would split apart, so the parser reads those
// character by character through the scanning calls, between tokens.
class TextFormLexer
{
public:
    // A UTF-8 byte order mark at the start is skipped. A fault reads
    // "<FileName>:<line>: expected <what>".
    TextFormLexer(std::string_view Text, std::string_view FileName);

    Token Peek();
    Token Next();

    [[noreturn]] void Fail(int Line, std::string_view What) const;

    // Character by character, with no token peeked.
    void SkipBlanks();
    bool AtEnd() const { return FPos >= FText.size(); }
    char Current() const { return FText[FPos]; }
    void Advance() { ++FPos; }
    // The letters, digits and underscores from here on, passed over.
    std::string_view ScanNameChars();
    int Line() const { return FLine; }
    // A fault at the end of the file points at its last line, not at the empty one after the
    // final line break.
    int EndLine() const;

private:
    char Following() const { return FPos + 1 < FText.size() ? FText[FPos + 1] : '\0'; }
    Token Lex();
    std::string LexName();
    std::int64_t LexInteger();
    std::string LexString();

    std::string_view FText;
    std::string_view FFileName;
    std::size_t FPos = 0;
    int FLine = 1;
    std::optional<Token> FPeeked;
};

} // namespace Formc
