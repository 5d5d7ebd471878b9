/*
 * Turns a form's text into the binary form stream by recursive descent, in one pass with no tree
 * in between: the parse methods take tokens from the lexer and append bytes to one shared output,
 * so the order of the calls is the order of the bytes. An object holds its properties first, then
 * its child objects. Inside braces the lexer is read character by character, which needs the
 * opening brace consumed and no token peeked. A fault leaves as an exception, and the partly
 * written stream is dropped with the compiler object.
 */
#include "TextFormCompiler.hpp"

#include "ByteWriter.hpp"
#include "Files.hpp"
#include "FormStreamFormat.hpp"
#include "FormcError.hpp"
#include "TextFormLexer.hpp"

#include <limits>
#include <optional>
#include <string>

namespace Formc {
namespace {

// Parses the tokens and writes the binary form stream as it goes.
class Compiler
{
public:
    Compiler(std::string_view Text, std::string_view FileName,
             const std::filesystem::path& ResourcesDir)
        : FLexer(Text, FileName), FResourcesDir(ResourcesDir)
    {
    }

    CompiledForm Run()
    {
        FOut.Chars(std::string_view(FormSignature.data(), FormSignature.size()));
        ParseObject(0);
        // The text holds one root object, so a second object or a stray token after its end is a
        // fault.
        Token rest = Next();
        if (rest.Kind != TokenKind::EndOfFile)
            Fail(rest.Line, "end of file");
        return CompiledForm{FOut.Take(), std::move(FReferenced)};
    }

private:
    [[noreturn]] void Fail(int Line, std::string_view What) const { FLexer.Fail(Line, What); }
    Token Peek() { return FLexer.Peek(); }
    Token Next() { return FLexer.Next(); }

    void WriteShortString(std::string_view Text, int Line)
    {
        // The length goes into a single byte, so a longer text has to stop here, before the cast
        // could cut it.
        if (Text.size() > MaxShortStringLength)
            Fail(Line, "name of at most " + std::to_string(MaxShortStringLength) + " characters");
        FOut.U8(static_cast<std::uint8_t>(Text.size()));
        FOut.Chars(Text);
    }

    // Depth is 0 for the root and grows by one per level. The limit bounds the recursion, so that
    // deeply nested input ends in a fault and not in an exhausted stack.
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
        // The stream takes the class first, the reverse of the text: "object Form1: TForm1" gives
        // the length 6 and TForm1, then the length 5 and Form1.
        WriteShortString(className.Text, className.Line);
        WriteShortString(name.Text, name.Line);

        // Properties run until the first child or the closing word, so neither "object" nor "end"
        // can name a property. A property placed after a child is refused below as a missing
        // "end".
        for (Token next = Peek();
             next.Kind == TokenKind::Name && !next.IsWord("object") && !next.IsWord("end");
             next = Peek()) {
            ParseProperty(Next());
        }
        // A zero where the next name's length would stand closes the property list. The lexer
        // yields no empty names, so it cannot be mistaken for a property.
        FOut.U8(0);

        while (Peek().IsWord("object"))
            ParseObject(Depth + 1);
        // The list of children closes the same way, with a zero in place of the next class name's
        // length.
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
                // A name other than these two goes out as text; whether the property knows it is
                // not checked here.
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

    // Takes the smallest of three widths that holds the number: 127 needs one byte, 128 and -129
    // need two, 40000 needs four. The lexer has refused numbers outside 32 bits, so the last cast
    // loses nothing.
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

    // The short form has a one-byte length and the long form a four-byte one, and the marker ahead
    // tells them apart. Lengths count bytes, not characters, as the text passes through without
    // conversion.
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

    // An empty set is just the marker and the closing zero. After a comma a name has to follow, so
    // [a,] is refused.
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
        FLexer.SkipBlanks();
        // The data is collected before anything is written, since its size goes ahead of it and is
        // known only at the closing brace.
        std::vector<std::uint8_t> data =
            (!FLexer.AtEnd() && FLexer.Current() == '@') ? ParseFileReference() : ParseHexDigits();
        FOut.U8(vaBinary);
        FOut.U32(static_cast<std::uint32_t>(data.size()));
        FOut.Bytes(data);
    }

    // Blanks and line breaks may fall anywhere, even within a pair: 4, a blank and D give 4 * 16 +
    // 13 = 77. Braces with nothing between them yield empty data.
    std::vector<std::uint8_t> ParseHexDigits()
    {
        std::vector<std::uint8_t> data;
        // The first digit of a pair waits here; -1 means that none is waiting, as 0 is itself a
        // digit.
        int pendingHigh = -1;
        for (;;) {
            FLexer.SkipBlanks();
            if (FLexer.AtEnd())
                Fail(FLexer.EndLine(), "'}'");
            char c = FLexer.Current();
            if (c == '}')
                break;
            int digit = HexValue(c);
            if (digit < 0)
                Fail(FLexer.Line(), "hex digit or '}'");
            FLexer.Advance();
            if (pendingHigh < 0) {
                pendingHigh = digit;
            } else {
                data.push_back(static_cast<std::uint8_t>(pendingHigh * 16 + digit));
                pendingHigh = -1;
            }
        }
        if (pendingHigh >= 0)
            Fail(FLexer.Line(), "even number of hex digits");
        // Passes the closing brace, so that the next token starts after the value.
        FLexer.Advance();
        return data;
    }

    std::vector<std::uint8_t> ParseFileReference()
    {
        int directiveLine = FLexer.Line();
        FLexer.Advance();
        // The word has to follow the @ directly, as this scan skips no blanks. The quoted file
        // name and the closing brace after it are ordinary tokens again.
        if (!SameWord(FLexer.ScanNameChars(), "bitmap"))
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

    // Faults in the picture file are reported at the line of the form text that names it.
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
        // Recorded only after the file has passed the check; a file named twice is listed twice.
        FReferenced.push_back(path);
        // The qualifier is needed, as this method's own name hides the free function.
        return Formc::PicturePayload(*bytes);
    }

    TextFormLexer FLexer;
    // Only a reference, so the directory has to outlive the compiler object.
    const std::filesystem::path& FResourcesDir;
    ByteWriter FOut;
    std::vector<std::filesystem::path> FReferenced;
};

} // namespace

PictureFileFault CheckPictureFile(std::span<const std::uint8_t> File)
{
    // The size is tested first, so a file of one byte or none is refused without reading past its
    // end.
    if (File.size() < 2 || File[0] != 'B' || File[1] != 'M')
        return PictureFileFault::NotBmp;
    // Leaves room for the bytes ahead of the file, so that the whole payload fits the 32-bit size
    // written by ParseBinary.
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
