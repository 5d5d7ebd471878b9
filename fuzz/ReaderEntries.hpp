#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The three readers of stored bytes, driven the way the fuzz targets drive them. The regression
// test replays saved inputs through these same functions, so a case found by fuzzing is checked
// by exactly the code that found it.
//
// The rule every input must keep: the reader either accepts it, or rejects it with an exception
// of the layer's Exception family carrying one of the fixed messages documented for that reader;
// and afterwards no bitmap image, palette or control is left alive that was not alive before.

struct ReadOutcome
{
    enum class OutcomeKind
    {
        Accepted,
        Rejected,
        // Something else left the reader (another exception type), or what it accepted does not
        // hold together.
        Broken
    };

    OutcomeKind Kind = OutcomeKind::Accepted;
    // Rejected: the exception's class and message. Broken: what went wrong.
    std::string ClassName;
    std::string Message;
    // Still alive after the read, beyond what was alive before it.
    long long ExtraImages = 0;
    long long ExtraPalettes = 0;
    long long ExtraControls = 0;
};

// The bytes as the stored form TFORM1: TForm1 is constructed and reads it, as the application's
// create-form step does, without a window; then it is destroyed.
ReadOutcome ReadAsFormStream(std::span<const std::uint8_t> Bytes);
// The bytes as a picture's stored payload: class name, 32-bit size, BMP file.
ReadOutcome ReadAsPicturePayload(std::span<const std::uint8_t> Bytes);
// The bytes as a BMP file.
ReadOutcome ReadAsBitmapFile(std::span<const std::uint8_t> Bytes);

struct ReaderEntry
{
    // The fuzz target's name, which is also the folder its seeds and regressions are kept in.
    std::string_view Target;
    ReadOutcome (*Read)(std::span<const std::uint8_t> Bytes);
};

inline constexpr ReaderEntry ReaderEntries[] = {
    {"fuzz_form_stream", ReadAsFormStream},
    {"fuzz_picture_payload", ReadAsPicturePayload},
    {"fuzz_bmp_reader", ReadAsBitmapFile},
};

// Empty when the outcome keeps the rule; otherwise a sentence saying how it broke it.
std::optional<std::string> RuleBroken(const ReadOutcome& Outcome);

// For the fuzz targets: prints how the rule was broken and aborts, so libFuzzer keeps the input.
void RequireRuleKept(const ReadOutcome& Outcome);

// Whether Text matches Pattern, where every "%s" in the pattern stands for any text, empty
// included.
bool MatchesMessagePattern(std::string_view Text, std::string_view Pattern);
