#include "TextFormCompiler.hpp"

#include "ByteWriter.hpp"
#include "Files.hpp"
#include "FormStreamFormat.hpp"
#include "FormcError.hpp"

#include <limits>
#include <optional>
#include <string>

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

char AsciiLower(char C)
{
    return (C >= 'A' && C <= 'Z') ? static_cast<char>(C - 'A' + 'a') : C;
}

// Keywords and the False/True idents are Pascal words, so their case does not matter.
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

class Compiler
{
public:
    Compiler(std::string_view Text, std::string_view FileName,
             const std::filesystem::path& ResourcesDir)
        : FText(Text), FFileName(FileName), FResourcesDir(ResourcesDir)
    {
    }

    CompiledForm Run()
    {
        constexpr std::string_view utf8Bom = "\xEF\xBB\xBF";
        if (FText.starts_with(utf8Bom))
            FPos = utf8Bom.size();
        FOut.Chars(std::string_view(FormSignature.data(), FormSignature.size()));
        ParseObject(0);
        Token rest = Next();
        if (rest.Kind != TokenKind::EndOfFile)
            Fail(rest.Line, "end of file");
        return CompiledForm{FOut.Take(), std::move(FReferenced)};
    }

private:
    [[noreturn]] void Fail(int Line, std::string_view What) const
    {
        ThrowExpected(FFileName, Line, What);
    }

    // --- Lexer ---

    bool AtEnd() const { return FPos >= FText.size(); }
    char Current() const { return FText[FPos]; }
    char Following() const { return FPos + 1 < FText.size() ? FText[FPos + 1] : '\0'; }

    void SkipBlanks()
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

    // A fault at the end of the file points at its last line, not at the empty one after the
    // final line break.
    int EndLine() const
    {
        return (!FText.empty() && FText.back() == '\n' && FLine > 1) ? FLine - 1 : FLine;
    }

    Token Peek()
    {
        if (!FPeeked)
            FPeeked = Lex();
        return *FPeeked;
    }

    Token Next()
    {
        if (FPeeked) {
            Token token = std::move(*FPeeked);
            FPeeked.reset();
            return token;
        }
        return Lex();
    }

    Token Lex()
    {
        SkipBlanks();
        Token token;
        token.Line = FLine;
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
            ++FPos;
        }
        return token;
    }

    // Dotted paths such as Font.Height are one name: the stream stores them that way.
    std::string LexName()
    {
        std::size_t start = FPos;
        for (;;) {
            while (!AtEnd() && IsNameChar(Current()))
                ++FPos;
            if (AtEnd() || Current() != '.' || !IsNameStart(Following()))
                break;
            ++FPos;
        }
        return std::string(FText.substr(start, FPos - start));
    }

    std::int64_t LexInteger()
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
                overflow = true;
                magnitude = limit;
            }
            ++FPos;
        }
        if (!AtEnd() && (IsNameChar(Current()) || Current() == '.'))
            Fail(FLine, "integer");
        if (overflow || magnitude > (negative ? limit : limit - 1))
            Fail(FLine, "integer between -2147483648 and 2147483647");
        return negative ? -magnitude : magnitude;
    }

    std::string LexString()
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
            if (AtEnd() || Current() != '\'')
                return value;
            value.push_back('\'');
            ++FPos;
        }
    }

    // --- Parser and writer ---

    void WriteShortString(std::string_view Text, int Line)
    {
        if (Text.size() > MaxShortStringLength)
            Fail(Line, "name of at most " + std::to_string(MaxShortStringLength) + " characters");
        FOut.U8(static_cast<std::uint8_t>(Text.size()));
        FOut.Chars(Text);
    }

    void ParseObject(int Depth)
    {
        Token keyword = Next();
        if (!keyword.IsWord("object"))
            Fail(keyword.Line, "object");
        if (Depth > MaxObjectNesting)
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
        FOut.U8(0);

        while (Peek().IsWord("object"))
            ParseObject(Depth + 1);
        FOut.U8(0);

        Token end = Next();
        if (!end.IsWord("end"))
            Fail(end.Line, "end");
    }

    void ParseProperty(const Token& Name)
    {
        WriteShortString(Name.Text, Name.Line);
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
                FOut.U8(vaFalse);
            } else if (value.IsWord("True")) {
                FOut.U8(vaTrue);
            } else {
                FOut.U8(vaIdent);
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

    void WriteInteger(std::int64_t Number)
    {
        if (Number >= std::numeric_limits<std::int8_t>::min() &&
            Number <= std::numeric_limits<std::int8_t>::max()) {
            FOut.U8(vaInt8);
            FOut.U8(static_cast<std::uint8_t>(static_cast<std::int8_t>(Number)));
        } else if (Number >= std::numeric_limits<std::int16_t>::min() &&
                   Number <= std::numeric_limits<std::int16_t>::max()) {
            FOut.U8(vaInt16);
            FOut.I16(static_cast<std::int16_t>(Number));
        } else {
            FOut.U8(vaInt32);
            FOut.I32(static_cast<std::int32_t>(Number));
        }
    }

    void WriteString(std::string_view Text, int Line)
    {
        if (Text.size() <= MaxShortStringLength) {
            FOut.U8(vaString);
            FOut.U8(static_cast<std::uint8_t>(Text.size()));
        } else {
            if (Text.size() > std::numeric_limits<std::uint32_t>::max())
                Fail(Line, "string shorter than 4 GiB");
            FOut.U8(vaLString);
            FOut.U32(static_cast<std::uint32_t>(Text.size()));
        }
        FOut.Chars(Text);
    }

    void ParseSet()
    {
        FOut.U8(vaSet);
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
        FOut.U8(0);
    }

    // The braces hold raw hex digits, which the token rules would split apart, so the body is
    // scanned here character by character.
    void ParseBinary()
    {
        SkipBlanks();
        std::vector<std::uint8_t> data =
            (!AtEnd() && Current() == '@') ? ParseFileReference() : ParseHexDigits();
        FOut.U8(vaBinary);
        FOut.U32(static_cast<std::uint32_t>(data.size()));
        FOut.Bytes(data);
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
                Fail(FLine, "hex digit or '}'");
            ++FPos;
            if (pendingHigh < 0) {
                pendingHigh = digit;
            } else {
                data.push_back(static_cast<std::uint8_t>(pendingHigh * 16 + digit));
                pendingHigh = -1;
            }
        }
        if (pendingHigh >= 0)
            Fail(FLine, "even number of hex digits");
        ++FPos;
        return data;
    }

    std::vector<std::uint8_t> ParseFileReference()
    {
        int directiveLine = FLine;
        ++FPos;
        std::size_t start = FPos;
        while (!AtEnd() && IsNameChar(Current()))
            ++FPos;
        if (!SameWord(FText.substr(start, FPos - start), "bitmap"))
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

    std::vector<std::uint8_t> PicturePayload(const Token& File)
    {
        std::filesystem::path path = FResourcesDir / File.Text;
        std::optional<std::vector<std::uint8_t>> bytes = ReadFileBytes(path);
        if (!bytes)
            Fail(File.Line, "readable file '" + File.Text + "'");
        switch (CheckPictureFile(*bytes)) {
        case PictureFileFault::None:
            break;
        case PictureFileFault::NotBmp:
            Fail(File.Line, "BMP file '" + File.Text + "'");
        case PictureFileFault::TooLarge:
            Fail(File.Line, "file '" + File.Text + "' smaller than 4 GiB");
        }
        FReferenced.push_back(path);
        return Formc::PicturePayload(*bytes);
    }

    std::string_view FText;
    std::string_view FFileName;
    const std::filesystem::path& FResourcesDir;
    std::size_t FPos = 0;
    int FLine = 1;
    std::optional<Token> FPeeked;
    ByteWriter FOut;
    std::vector<std::filesystem::path> FReferenced;
};

} // namespace

PictureFileFault CheckPictureFile(std::span<const std::uint8_t> File)
{
    if (File.size() < 2 || File[0] != 'B' || File[1] != 'M')
        return PictureFileFault::NotBmp;
    if (File.size() > std::numeric_limits<std::uint32_t>::max() - PicturePayloadPrefixSize)
        return PictureFileFault::TooLarge;
    return PictureFileFault::None;
}

std::vector<std::uint8_t> PicturePayload(std::span<const std::uint8_t> File)
{
    ByteWriter payload;
    payload.U8(static_cast<std::uint8_t>(PictureClassName.size()));
    payload.Chars(PictureClassName);
    payload.U32(static_cast<std::uint32_t>(File.size()));
    payload.Bytes(File);
    return payload.Take();
}

CompiledForm CompileTextForm(std::string_view Text, std::string_view FileName,
                             const std::filesystem::path& ResourcesDir)
{
    return Compiler(Text, FileName, ResourcesDir).Run();
}

} // namespace Formc
