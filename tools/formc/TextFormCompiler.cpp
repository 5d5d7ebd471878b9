#include "TextFormCompiler.hpp"

#include "ByteWriter.hpp"
#include "Files.hpp"
#include "FormStreamFormat.hpp"
#include "FormcError.hpp"

#include <limits>
#include <optional>
#include <string>

namespace formc {
namespace {

bool IsAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsNameStart(char c)
{
    return IsAsciiLetter(c) || c == '_';
}
bool IsNameChar(char c)
{
    return IsNameStart(c) || IsDigit(c);
}

int HexValue(char c)
{
    if (IsDigit(c))
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Keywords and the False/True idents are Pascal words, so their case does not matter.
bool SameWord(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (AsciiLower(a[i]) != AsciiLower(b[i]))
            return false;
    }
    return true;
}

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

    bool IsSymbol(char c) const
    {
        return Kind == TokenKind::Symbol && Text.size() == 1 && Text[0] == c;
    }
    bool IsWord(std::string_view word) const
    {
        return Kind == TokenKind::Name && SameWord(Text, word);
    }
    bool IsPlainName() const
    {
        return Kind == TokenKind::Name && Text.find('.') == std::string::npos;
    }
};

class Compiler
{
public:
    Compiler(std::string_view text, std::string_view fileName,
             const std::filesystem::path& resourcesDir)
        : text_(text), fileName_(fileName), resourcesDir_(resourcesDir)
    {
    }

    CompiledForm Run()
    {
        constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
        if (text_.starts_with(utf8Bom))
            pos_ = utf8Bom.size();
        out_.Chars(std::string_view(FormSignature.data(), FormSignature.size()));
        ParseObject(0);
        Token rest = Next();
        if (rest.Kind != TokenKind::EndOfFile)
            Fail(rest.Line, "end of file");
        return CompiledForm{out_.Take(), std::move(referenced_)};
    }

private:
    [[noreturn]] void Fail(int line, std::string_view what) const
    {
        ThrowExpected(fileName_, line, what);
    }

    // --- Lexer ---

    bool AtEnd() const { return pos_ >= text_.size(); }
    char Current() const { return text_[pos_]; }
    char Following() const { return pos_ + 1 < text_.size() ? text_[pos_ + 1] : '\0'; }

    void SkipBlanks()
    {
        while (!AtEnd()) {
            char c = Current();
            if (c == '\n')
                ++line_;
            else if (c != ' ' && c != '\t' && c != '\r')
                return;
            ++pos_;
        }
    }

    // A fault at the end of the file points at its last line, not at the empty one after the
    // final line break.
    int EndLine() const
    {
        return (!text_.empty() && text_.back() == '\n' && line_ > 1) ? line_ - 1 : line_;
    }

    Token Peek()
    {
        if (!peeked_)
            peeked_ = Lex();
        return *peeked_;
    }

    Token Next()
    {
        if (peeked_) {
            Token token = std::move(*peeked_);
            peeked_.reset();
            return token;
        }
        return Lex();
    }

    Token Lex()
    {
        SkipBlanks();
        Token token;
        token.Line = line_;
        if (AtEnd()) {
            token.Line = EndLine();
            return token;
        }
        char c = Current();
        if (IsNameStart(c)) {
            token.Kind = TokenKind::Name;
            token.Text = LexName();
        } else if (IsDigit(c) || ((c == '-' || c == '+') && IsDigit(Following()))) {
            token.Kind = TokenKind::Integer;
            token.Number = LexInteger();
        } else if (c == '\'') {
            token.Kind = TokenKind::String;
            token.Text = LexString();
        } else {
            token.Kind = TokenKind::Symbol;
            token.Text = std::string(1, c);
            ++pos_;
        }
        return token;
    }

    // Dotted paths such as Font.Height are one name: the stream stores them that way.
    std::string LexName()
    {
        std::size_t start = pos_;
        for (;;) {
            while (!AtEnd() && IsNameChar(Current()))
                ++pos_;
            if (AtEnd() || Current() != '.' || !IsNameStart(Following()))
                break;
            ++pos_;
        }
        return std::string(text_.substr(start, pos_ - start));
    }

    std::int64_t LexInteger()
    {
        constexpr std::int64_t limit = std::int64_t{1} << 31;
        bool negative = Current() == '-';
        if (Current() == '-' || Current() == '+')
            ++pos_;
        std::int64_t magnitude = 0;
        bool overflow = false;
        while (!AtEnd() && IsDigit(Current())) {
            magnitude = magnitude * 10 + (Current() - '0');
            if (magnitude > limit) {
                overflow = true;
                magnitude = limit;
            }
            ++pos_;
        }
        if (!AtEnd() && (IsNameChar(Current()) || Current() == '.'))
            Fail(line_, "integer");
        if (overflow || magnitude > (negative ? limit : limit - 1))
            Fail(line_, "integer between -2147483648 and 2147483647");
        return negative ? -magnitude : magnitude;
    }

    std::string LexString()
    {
        ++pos_;
        std::string value;
        for (;;) {
            if (AtEnd() || Current() == '\n' || Current() == '\r')
                Fail(line_, "closing quote");
            char c = Current();
            ++pos_;
            if (c != '\'') {
                value.push_back(c);
                continue;
            }
            if (AtEnd() || Current() != '\'')
                return value;
            value.push_back('\'');
            ++pos_;
        }
    }

    // --- Parser and writer ---

    void WriteShortString(std::string_view text, int line)
    {
        if (text.size() > MaxShortStringLength)
            Fail(line, "name of at most " + std::to_string(MaxShortStringLength) + " characters");
        out_.U8(static_cast<std::uint8_t>(text.size()));
        out_.Chars(text);
    }

    void ParseObject(int depth)
    {
        Token keyword = Next();
        if (!keyword.IsWord("object"))
            Fail(keyword.Line, "object");
        if (depth > MaxObjectNesting)
            Fail(keyword.Line, "at most " + std::to_string(MaxObjectNesting) + " nested objects");
        Token name = Next();
        if (!name.IsPlainName())
            Fail(name.Line, "object name");
        Token colon = Next();
        if (!colon.IsSymbol(':'))
            Fail(colon.Line, "':'");
        Token className = Next();
        if (!className.IsPlainName())
            Fail(className.Line, "class name");
        WriteShortString(className.Text, className.Line);
        WriteShortString(name.Text, name.Line);

        for (Token next = Peek();
             next.Kind == TokenKind::Name && !next.IsWord("object") && !next.IsWord("end");
             next = Peek()) {
            ParseProperty(Next());
        }
        out_.U8(0);

        while (Peek().IsWord("object"))
            ParseObject(depth + 1);
        out_.U8(0);

        Token end = Next();
        if (!end.IsWord("end"))
            Fail(end.Line, "end");
    }

    void ParseProperty(const Token& name)
    {
        WriteShortString(name.Text, name.Line);
        Token equals = Next();
        if (!equals.IsSymbol('='))
            Fail(equals.Line, "'='");
        ParseValue();
    }

    void ParseValue()
    {
        Token value = Next();
        switch (value.Kind) {
        case TokenKind::Integer:
            WriteInteger(value.Number);
            return;
        case TokenKind::String:
            WriteString(value.Text, value.Line);
            return;
        case TokenKind::Name:
            if (value.IsWord("False")) {
                out_.U8(vaFalse);
            } else if (value.IsWord("True")) {
                out_.U8(vaTrue);
            } else {
                out_.U8(vaIdent);
                WriteShortString(value.Text, value.Line);
            }
            return;
        case TokenKind::Symbol:
            if (value.IsSymbol('[')) {
                ParseSet();
                return;
            }
            if (value.IsSymbol('{')) {
                ParseBinary();
                return;
            }
            break;
        case TokenKind::EndOfFile:
            break;
        }
        Fail(value.Line, "value");
    }

    void WriteInteger(std::int64_t number)
    {
        if (number >= std::numeric_limits<std::int8_t>::min() &&
            number <= std::numeric_limits<std::int8_t>::max()) {
            out_.U8(vaInt8);
            out_.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(number)));
        } else if (number >= std::numeric_limits<std::int16_t>::min() &&
                   number <= std::numeric_limits<std::int16_t>::max()) {
            out_.U8(vaInt16);
            out_.I16(static_cast<std::int16_t>(number));
        } else {
            out_.U8(vaInt32);
            out_.I32(static_cast<std::int32_t>(number));
        }
    }

    void WriteString(std::string_view text, int line)
    {
        if (text.size() <= MaxShortStringLength) {
            out_.U8(vaString);
            out_.U8(static_cast<std::uint8_t>(text.size()));
        } else {
            if (text.size() > std::numeric_limits<std::uint32_t>::max())
                Fail(line, "string shorter than 4 GiB");
            out_.U8(vaLString);
            out_.U32(static_cast<std::uint32_t>(text.size()));
        }
        out_.Chars(text);
    }

    void ParseSet()
    {
        out_.U8(vaSet);
        Token element = Next();
        if (!element.IsSymbol(']')) {
            for (;;) {
                if (!element.IsPlainName())
                    Fail(element.Line, "set element name");
                WriteShortString(element.Text, element.Line);
                Token separator = Next();
                if (separator.IsSymbol(']'))
                    break;
                if (!separator.IsSymbol(','))
                    Fail(separator.Line, "',' or ']'");
                element = Next();
            }
        }
        out_.U8(0);
    }

    // The braces hold raw hex digits, which the token rules would split apart, so the body is
    // scanned here character by character.
    void ParseBinary()
    {
        SkipBlanks();
        std::vector<std::uint8_t> data =
            (!AtEnd() && Current() == '@') ? ParseFileReference() : ParseHexDigits();
        out_.U8(vaBinary);
        out_.U32(static_cast<std::uint32_t>(data.size()));
        out_.Bytes(data);
    }

    std::vector<std::uint8_t> ParseHexDigits()
    {
        std::vector<std::uint8_t> data;
        int pendingHigh = -1;
        for (;;) {
            SkipBlanks();
            if (AtEnd())
                Fail(EndLine(), "'}'");
            char c = Current();
            if (c == '}')
                break;
            int digit = HexValue(c);
            if (digit < 0)
                Fail(line_, "hex digit or '}'");
            ++pos_;
            if (pendingHigh < 0) {
                pendingHigh = digit;
            } else {
                data.push_back(static_cast<std::uint8_t>(pendingHigh * 16 + digit));
                pendingHigh = -1;
            }
        }
        if (pendingHigh >= 0)
            Fail(line_, "even number of hex digits");
        ++pos_;
        return data;
    }

    std::vector<std::uint8_t> ParseFileReference()
    {
        int directiveLine = line_;
        ++pos_;
        std::size_t start = pos_;
        while (!AtEnd() && IsNameChar(Current()))
            ++pos_;
        if (!SameWord(text_.substr(start, pos_ - start), "bitmap"))
            Fail(directiveLine, "@bitmap");
        Token file = Next();
        if (file.Kind != TokenKind::String)
            Fail(file.Line, "quoted file name after @bitmap");
        std::vector<std::uint8_t> payload = PicturePayload(file);
        Token close = Next();
        if (!close.IsSymbol('}'))
            Fail(close.Line, "'}'");
        return payload;
    }

    std::vector<std::uint8_t> PicturePayload(const Token& file)
    {
        std::filesystem::path path = resourcesDir_ / file.Text;
        std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path);
        if (!bytes)
            Fail(file.Line, "readable file '" + file.Text + "'");
        switch (CheckPictureFile(*bytes)) {
        case PictureFileFault::None:
            break;
        case PictureFileFault::NotBmp:
            Fail(file.Line, "BMP file '" + file.Text + "'");
        case PictureFileFault::TooLarge:
            Fail(file.Line, "file '" + file.Text + "' smaller than 4 GiB");
        }
        referenced_.push_back(path);
        return formc::PicturePayload(*bytes);
    }

    std::string_view text_;
    std::string_view fileName_;
    const std::filesystem::path& resourcesDir_;
    std::size_t pos_ = 0;
    int line_ = 1;
    std::optional<Token> peeked_;
    ByteWriter out_;
    std::vector<std::filesystem::path> referenced_;
};

} // namespace

PictureFileFault CheckPictureFile(std::span<const std::uint8_t> file)
{
    if (file.size() < 2 || file[0] != 'B' || file[1] != 'M')
        return PictureFileFault::NotBmp;
    if (file.size() > std::numeric_limits<std::uint32_t>::max() - PicturePayloadPrefixSize)
        return PictureFileFault::TooLarge;
    return PictureFileFault::None;
}

std::vector<std::uint8_t> PicturePayload(std::span<const std::uint8_t> file)
{
    ByteWriter payload;
    payload.U8(static_cast<std::uint8_t>(PictureClassName.size()));
    payload.Chars(PictureClassName);
    payload.U32(static_cast<std::uint32_t>(file.size()));
    payload.Bytes(file);
    return payload.Take();
}

CompiledForm CompileTextForm(std::string_view text, std::string_view fileName,
                             const std::filesystem::path& resourcesDir)
{
    return Compiler(text, fileName, resourcesDir).Run();
}

} // namespace formc
