/*
 * Splits a form's text into tokens on demand, holding back at most one for peeking. Lex skips
 * blanks, notes the line and picks the kind of token from its first character; a helper for names,
 * numbers or strings then reads to its end. The character calls share the same position and line.
 * The line count moves only in SkipBlanks, which is enough because no token spans a line break.
 */
#include "TextFormLexer.hpp"

#include "FormcError.hpp"

namespace Formc {
namespace {

bool IsAsciiLetter(char C)
{
    return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}
bool IsDigit(char C)
{
    return C >= '0' && C <= '9';
}
bool IsNameStart(char C)
{
    return IsAsciiLetter(C) || C == '_';
}
bool IsNameChar(char C)
{
    return IsNameStart(C) || IsDigit(C);
}

char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

} // namespace

bool SameWord(std::string_view A, std::string_view B)
{
    if (A.size() != B.size())
        return false;
    for (std::size_t i = 0; i < A.size(); ++i) {
        if (AsciiLower(A[i]) != AsciiLower(B[i]))
            return false;
    }
    return true;
}

int HexValue(char C)
{
    if (IsDigit(C))
        return C - '0';
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    return -1;
}

// Both views are kept without copying, so the text and the file name have to outlive the lexer.
TextFormLexer::TextFormLexer(std::string_view Text, std::string_view FileName)
    : FText(Text), FFileName(FileName)
{
    constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
    if (FText.starts_with(utf8Bom))
        FPos = utf8Bom.size();
}

void TextFormLexer::Fail(int Line, std::string_view What) const
{
    ThrowExpected(FFileName, Line, What);
}

void TextFormLexer::SkipBlanks()
{
    while (!AtEnd()) {
        char c = Current();
        if (c == '\n')
            ++FLine;
        else if (c != ' ' && c != '\t' && c != '\r')
            return;
        ++FPos;
    }
}

std::string_view TextFormLexer::ScanNameChars()
{
    std::size_t start = FPos;
    while (!AtEnd() && IsNameChar(Current()))
        ++FPos;
    return FText.substr(start, FPos - start);
}

// Meant for when the whole text has been passed: after "end" and one line break the count stands
// at 2 and the result is 1.
int TextFormLexer::EndLine() const
{
    return (!FText.empty() && FText.back() == '\n' && FLine > 1) ? FLine - 1 : FLine;
}

Token TextFormLexer::Peek()
{
    if (!FPeeked)
        FPeeked = Lex();
    return *FPeeked;
}

Token TextFormLexer::Next()
{
    // Peeking has already moved the position past this token, so it has to go out before another
    // is read.
    if (FPeeked) {
        Token token = std::move(*FPeeked);
        FPeeked.reset();
        return token;
    }
    return Lex();
}

Token TextFormLexer::Lex()
{
    SkipBlanks();
    Token token;
    token.Line = FLine;
    if (AtEnd()) {
        // The kind is still EndOfFile by default, and asking again at the end gives the same
        // token.
        token.Line = EndLine();
        return token;
    }
    char c = Current();
    if (IsNameStart(c)) {
        token.Kind = TokenKind::Name;
        token.Text = LexName();
    } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(Following()))) {
        // A sign belongs to a number only with a digit right behind it; otherwise it becomes a
        // symbol.
        token.Kind = TokenKind::Integer;
        token.Number = LexInteger();
    } else if (c == '\'') {
        token.Kind = TokenKind::String;
        token.Text = LexString();
    } else {
        token.Kind = TokenKind::Symbol;
        token.Text = std::string(1, c);
        ++FPos;
    }
    return token;
}

// Dotted paths such as Font.Height are one name: the stream stores them that way.
std::string TextFormLexer::LexName()
{
    std::size_t start = FPos;
    for (;;) {
        while (!AtEnd() && IsNameChar(Current()))
            ++FPos;
        // A dot joins only when a name follows; in "Font." it is left for the next token.
        if (AtEnd() || Current() != '.' || !IsNameStart(Following()))
            break;
        ++FPos;
    }
    return std::string(FText.substr(start, FPos - start));
}

std::int64_t TextFormLexer::LexInteger()
{
    constexpr std::int64_t limit = std::int64_t{1} << 31;
    bool negative = Current() == '-';
    if (Current() == '-' || Current() == '+')
        ++FPos;
    std::int64_t magnitude = 0;
    bool overflow = false;
    while (!AtEnd() && IsDigit(Current())) {
        magnitude = magnitude * 10 + (Current() - '0');
        if (magnitude > limit) {
            // Holding the value at the limit keeps a long run of digits from overflowing 64 bits.
            overflow = true;
            magnitude = limit;
        }
        ++FPos;
    }
    // Refuses 12ab and 1.5 instead of splitting them in two.
    if (!AtEnd() && (IsNameChar(Current()) || Current() == '.'))
        Fail(FLine, "integer");
    // The negative side reaches one further: 2147483648 passes with a minus sign and fails
    // without.
    if (overflow || magnitude > (negative ? limit : limit - 1))
        Fail(FLine, "integer between -2147483648 and 2147483647");
    return negative ? -magnitude : magnitude;
}

std::string TextFormLexer::LexString()
{
    ++FPos;
    std::string value;
    for (;;) {
        if (AtEnd() || Current() == '\n' || Current() == '\r')
            Fail(FLine, "closing quote");
        char c = Current();
        ++FPos;
        if (c != '\'') {
            value.push_back(c);
            continue;
        }
        // A doubled quote stands for one: 'it''s' gives it's.
        if (AtEnd() || Current() != '\'')
            return value;
        value.push_back('\'');
        ++FPos;
    }
}

} // namespace Formc
