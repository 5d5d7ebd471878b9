#include "ReaderEntries.hpp"

#include "BitmapFileReader.hpp"
#include "BitmapImage.hpp"
#include "Controls.hpp"
#include "ExtCtrls.hpp"
#include "Graphics.hpp"
#include "Resources.hpp"
#include "Streams.hpp"
#include "Unit1.h"
#include "Windows.hpp"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>
#include <vector>

namespace {

// A rejection as the layer documents it: the exception class and its fixed message, where "%s"
// stands for a name taken from the input.
struct DocumentedRejection
{
    std::string_view ClassName;
    std::string_view Message;
};

constexpr DocumentedRejection BitmapFileRejections[] = {
    {"EInvalidGraphic", "Bitmap image is not valid"},
    {"EReadError", "Stream read error"},
    {"EOutOfMemory", "Out of memory"},
};

constexpr DocumentedRejection PicturePayloadRejections[] = {
    {"EInvalidGraphic", "Bitmap image is not valid"}, {"EReadError", "Stream read error"},
    {"EClassNotFound", "Class %s not found"},         {"EOutOfMemory", "Out of memory"},
    {"EOutOfResources", "Out of system resources"},
};

constexpr DocumentedRejection FormStreamRejections[] = {
    {"EReadError", "Invalid stream format"},
    {"EReadError", "Stream read error"},
    {"EReadError", "Error reading %s->%s: Property %s does not exist"},
    {"EReadError", "Error reading %s->%s: Invalid property value"},
    {"EReadError", "Error reading %s->%s: Invalid property path"},
    {"EClassNotFound", "Class %s not found"},
    {"EResNotFound", "Resource %s not found"},
    // A stored picture inside the form is read by the picture's own reader.
    {"EInvalidGraphic", "Bitmap image is not valid"},
    {"EOutOfMemory", "Out of memory"},
    {"EOutOfResources", "Out of system resources"},
};

std::string Demangled(const std::type_info& Type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(Type.name());
}

// A reader may have accepted bytes that do not describe an image; the first row access would
// then read past the pixels. Checked on every accepted image so that such an input is caught
// here, where it was read, not later in a handler.
std::optional<std::string> ImageInconsistency(const TDeviceIndependentImage& Image)
{
    if (Image.Width() <= 0 || Image.Width() > MaxBitmapSide || Image.Height() <= 0 ||
        Image.Height() > MaxBitmapSide)
        return "an accepted image has a size the layer cannot describe";
    if (Image.BitCount() != 8 && Image.BitCount() != 24 && Image.BitCount() != 32)
        return "an accepted image has a depth the layer cannot describe";
    // In 64 bits, so that the same inputs are judged alike whatever the width of std::size_t.
    const std::uint64_t rows =
        RowStride(Image.Width(), Image.BitCount()) * static_cast<std::uint64_t>(Image.Height());
    if (Image.Stride() * static_cast<std::uint64_t>(Image.Height()) != rows ||
        Image.Rows().size() != rows)
        return "an accepted image's rows are not the rows its size and depth need";
    if (Image.BitCount() > 8 ? !Image.ColorTable().empty()
                             : Image.ColorTable().size() > (std::size_t{1} << Image.BitCount()))
        return "an accepted image has a colour table its depth cannot use";
    return std::nullopt;
}

// Reads every byte of every row through the bitmap's own row access, so that AddressSanitizer
// sees any row that reaches past the pixels.
std::optional<std::string> BitmapInconsistency(TBitmap& Bitmap)
{
    const TDeviceIndependentImage* image = Bitmap.DeviceIndependentImage();
    if (image == nullptr || Bitmap.Empty())
        return std::nullopt;
    if (auto fault = ImageInconsistency(*image))
        return fault;
    const std::size_t stride = image->Stride();
    unsigned sum = 0;
    for (int row = 0; row < Bitmap.Height(); ++row) {
        const BYTE* bytes = Bitmap.ScanLine(row);
        for (std::size_t i = 0; i < stride; ++i)
            sum += bytes[i];
    }
    // Keeps the reads from being optimised away.
    volatile unsigned sink = sum;
    static_cast<void>(sink);
    return std::nullopt;
}

std::optional<std::string> PictureInconsistency(TPicture& Picture)
{
    if (auto* bitmap = dynamic_cast<TBitmap*>(Picture.Graphic()))
        return BitmapInconsistency(*bitmap);
    return std::nullopt;
}

// Runs one read, classifies how it ended and measures what it left alive. Read returns a fault
// it found in what was accepted, or nothing.
template <class ReadStep>
ReadOutcome Classified(std::span<const DocumentedRejection> Documented, ReadStep Read)
{
    const std::size_t imagesBefore = Diagnostics::LiveBitmapImageCount();
    const std::size_t palettesBefore = Diagnostics::LivePaletteCount();
    const std::size_t controlsBefore = Diagnostics::LiveControlCount();
    ReadOutcome outcome;
    try {
        if (std::optional<std::string> fault = Read()) {
            outcome.Kind = ReadOutcome::OutcomeKind::Broken;
            outcome.Message = std::move(*fault);
        }
    } catch (const Exception& e) {
        outcome.ClassName = e.ClassName();
        outcome.Message = e.Message();
        outcome.Kind = ReadOutcome::OutcomeKind::Broken;
        for (const DocumentedRejection& rejection : Documented)
            if (rejection.ClassName == outcome.ClassName &&
                MatchesMessagePattern(outcome.Message, rejection.Message))
                outcome.Kind = ReadOutcome::OutcomeKind::Rejected;
    } catch (const std::exception& e) {
        outcome.Kind = ReadOutcome::OutcomeKind::Broken;
        outcome.ClassName = Demangled(typeid(e));
        outcome.Message = e.what();
    } catch (...) {
        outcome.Kind = ReadOutcome::OutcomeKind::Broken;
        outcome.ClassName = "(not a std::exception)";
    }
    outcome.ExtraImages = static_cast<long long>(Diagnostics::LiveBitmapImageCount()) -
                          static_cast<long long>(imagesBefore);
    outcome.ExtraPalettes = static_cast<long long>(Diagnostics::LivePaletteCount()) -
                            static_cast<long long>(palettesBefore);
    outcome.ExtraControls = static_cast<long long>(Diagnostics::LiveControlCount()) -
                            static_cast<long long>(controlsBefore);
    return outcome;
}

// Lookups see the bytes as the only resource while it lives, and nothing once it is gone, so no
// lookup can reach the bytes after the read.
class InstalledForm
{
public:
    explicit InstalledForm(std::span<const std::uint8_t> Bytes)
        : FTable{TResourceEntry{RT_RCDATA, "TFORM1", Bytes}}
    {
        InstallResources(FTable);
    }
    InstalledForm(const InstalledForm&) = delete;
    InstalledForm& operator=(const InstalledForm&) = delete;
    ~InstalledForm() { InstallResources({}); }

private:
    TResourceEntry FTable[1];
};

} // namespace

ReadOutcome ReadAsFormStream(std::span<const std::uint8_t> Bytes)
{
    const InstalledForm installed(Bytes);
    return Classified(FormStreamRejections, [&]() -> std::optional<std::string> {
        // Owned from the start, so a failed read destroys the half-built form, as the
        // application's create-form step does.
        auto form = std::make_unique<TForm1>(nullptr);
        form->AfterConstruction();
        for (int i = 0; i < form->ComponentCount(); ++i)
            if (auto* image = dynamic_cast<TImage*>(form->Components(i)))
                if (auto fault = PictureInconsistency(*image->Picture()))
                    return fault;
        return std::nullopt;
    });
}

ReadOutcome ReadAsPicturePayload(std::span<const std::uint8_t> Bytes)
{
    return Classified(PicturePayloadRejections, [&] {
        TMemoryStream stream(Bytes);
        TPicture picture;
        picture.ReadData(stream);
        return PictureInconsistency(picture);
    });
}

ReadOutcome ReadAsBitmapFile(std::span<const std::uint8_t> Bytes)
{
    return Classified(BitmapFileRejections, [&] {
        TMemoryStream stream(Bytes);
        return ImageInconsistency(ReadBitmapFile(stream));
    });
}

std::optional<std::string> RuleBroken(const ReadOutcome& Outcome)
{
    std::string broken;
    if (Outcome.Kind == ReadOutcome::OutcomeKind::Broken) {
        broken = Outcome.ClassName.empty()
                     ? Outcome.Message
                     : "undocumented failure " + Outcome.ClassName + " \"" + Outcome.Message + "\"";
    }
    const auto note = [&broken](long long Extra, const char* What) {
        if (Extra == 0)
            return;
        if (!broken.empty())
            broken += "; ";
        broken += std::to_string(Extra) + " more " + What + " alive after the read";
    };
    note(Outcome.ExtraImages, "bitmap images");
    note(Outcome.ExtraPalettes, "palettes");
    note(Outcome.ExtraControls, "controls");
    if (broken.empty())
        return std::nullopt;
    return broken;
}

void RequireRuleKept(const ReadOutcome& Outcome)
{
    if (const auto broken = RuleBroken(Outcome)) {
        std::fprintf(stderr, "==graylevel-fuzz== rule broken: %s\n", broken->c_str());
        std::abort();
    }
}

bool MatchesMessagePattern(std::string_view Text, std::string_view Pattern)
{
    constexpr std::string_view placeholder = "%s";
    std::vector<std::string_view> parts;
    for (std::size_t at = Pattern.find(placeholder); at != std::string_view::npos;
         at = Pattern.find(placeholder)) {
        parts.push_back(Pattern.substr(0, at));
        Pattern.remove_prefix(at + placeholder.size());
    }
    parts.push_back(Pattern);
    if (parts.size() == 1)
        return Text == parts.front();

    // The first and last literal parts are anchored; the ones between are found left to right,
    // each as early as it occurs, which is enough when every placeholder takes any text.
    if (!Text.starts_with(parts.front()))
        return false;
    Text.remove_prefix(parts.front().size());
    if (!Text.ends_with(parts.back()))
        return false;
    Text.remove_suffix(parts.back().size());
    for (std::size_t i = 1; i + 1 < parts.size(); ++i) {
        const std::size_t at = Text.find(parts[i]);
        if (at == std::string_view::npos)
            return false;
        Text.remove_prefix(at + parts[i].size());
    }
    return true;
}
