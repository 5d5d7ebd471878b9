/*
 * Feeds form streams to the reader and checks both what a good one builds and how a bad one is
 * refused. Bytes come from the program's own resource, from a small builder or from the text
 * compiler; they are installed as the TFORM1 entry, and AfterConstruction then makes the form load
 * itself from there. Two tests bypass the resource table and call ReadComponentTree on a memory
 * stream with class tables of their own. Damaged streams run through one parameterised test, which
 * also demands that a failed read leaves no components, field pointers, bitmaps or palettes
 * behind.
 */
#include "ExtCtrls.hpp"
#include "FormReader.hpp"
#include "FormStreamFormat.hpp"
#include "Forms.hpp"
#include "PublishedClasses.hpp"
#include "Resources.hpp"
#include "StdCtrls.hpp"
#include "Streams.hpp"
#include "TypInfo.hpp"
#include "Unit1.h"

#include "BitmapImage.hpp"
#include "FormcError.hpp"
#include "TextFormCompiler.hpp"

#include "support/BmpBytes.hpp"
#include "support/Bytes.hpp"
#include "support/ProcessState.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace {

using TestSupport::Bytes;
using TestSupport::FindText;

// Returns a copy, because the resource table is installed for the length of this call alone; the
// copy is also what the damage functions alter.
Bytes StoredFormStream()
{
    const TestSupport::ScopedResources program(ProgramResources());
    const auto data = FindResourceData(RT_RCDATA, "TFORM1");
    if (!data)
        throw std::runtime_error("the program has no TFORM1 resource");
    return Bytes(data->begin(), data->end());
}

// Builds TForm1 from the given bytes as its stored description, the way the application's
// create-form step does: construct, then read; a failed read destroys the half-built form.
class StoredForm
{
public:
    // The entry views the caller's bytes without copying them, so the vector passed in must
    // outlive this object.
    explicit StoredForm(const Bytes& Stream)
        : FEntries{TResourceEntry{RT_RCDATA, "TFORM1", std::span(Stream)}}, FInstalled(FEntries)
    {
    }

    std::unique_ptr<TForm1> Create()
    {
        auto form = std::make_unique<TForm1>(nullptr);
        form->AfterConstruction();
        return form;
    }

private:
    // Declared before FInstalled so that the table exists when it is installed and is still there
    // when the installation ends; members are destroyed in reverse order.
    std::vector<TResourceEntry> FEntries;
    TestSupport::ScopedResources FInstalled;
};

// Overwrites bytes in place and keeps the length, so a replacement of equal size leaves the other
// offsets intact, while a shorter one leaves the tail of the old text behind it.
Bytes Replaced(Bytes Stored, std::string_view Text, std::string_view Replacement)
{
    std::copy(Replacement.begin(), Replacement.end(),
              Stored.begin() + static_cast<std::ptrdiff_t>(FindText(Stored, Text)));
    return Stored;
}

Bytes Truncated(Bytes Stored, std::size_t Length)
{
    Stored.resize(Length);
    return Stored;
}

// A hand-made stream for shapes the stored form does not have.
class StreamBuilder
{
public:
    StreamBuilder() { Raw({'T', 'P', 'F', '0'}); }
    StreamBuilder& Raw(std::initializer_list<std::uint8_t> Values)
    {
        FBytes.insert(FBytes.end(), Values);
        return *this;
    }
    StreamBuilder& Short(std::string_view Text)
    {
        FBytes.push_back(static_cast<std::uint8_t>(Text.size()));
        FBytes.insert(FBytes.end(), Text.begin(), Text.end());
        return *this;
    }
    // Writes just the class and the name. Properties may follow, then End for the property list,
    // then child objects, then End for the child list.
    StreamBuilder& Object(std::string_view ClassName, std::string_view Name)
    {
        return Short(ClassName).Short(Name);
    }
    StreamBuilder& Int8(std::string_view Property, std::int8_t Value)
    {
        return Short(Property).Raw({2, static_cast<std::uint8_t>(Value)});
    }
    // Closes whichever list is open, so an object without properties or children takes two calls.
    StreamBuilder& End() { return Raw({0}); }
    const Bytes& Get() const { return FBytes; }

private:
    Bytes FBytes;
};

} // namespace

TEST(FormReader, TheStoredFormHasEveryValueOfItsDescription)
{
    const Bytes stream = StoredFormStream();
    StoredForm stored(stream);
    const auto form = stored.Create();

    EXPECT_EQ(form->Name(), "Form1");
    EXPECT_EQ(form->Left(), 192);
    EXPECT_EQ(form->Top(), 114);
    EXPECT_EQ(form->Width(), 783);
    EXPECT_EQ(form->Height(), 540);
    EXPECT_EQ(form->Caption(), "Form1");
    EXPECT_EQ(form->Color(), clBtnFace);
    EXPECT_EQ(form->Font()->Charset, DEFAULT_CHARSET);
    EXPECT_EQ(form->Font()->Color, clWindowText);
    EXPECT_EQ(form->Font()->Height, -11);
    EXPECT_EQ(form->Font()->Name, "MS Sans Serif");
    EXPECT_EQ(form->Font()->Style, 0u);
    EXPECT_FALSE(form->OldCreateOrder());
    EXPECT_EQ(form->PixelsPerInch(), 96);
    EXPECT_EQ(form->TextHeight(), 13);

    ASSERT_EQ(form->ComponentCount(), 3);
    EXPECT_EQ(form->Components(0), form->Image_temp);
    EXPECT_EQ(form->Components(1), form->Image1);
    EXPECT_EQ(form->Components(2), form->Button1);

    struct Expected
    {
        TControl* Control;
        const char* Name;
        int Left, Top, Width, Height;
    };
    for (const Expected& e : {Expected{form->Image_temp, "Image_temp", 8, 8, 100, 100},
                              Expected{form->Image1, "Image1", 8, 168, 100, 100},
                              Expected{form->Button1, "Button1", 272, 184, 75, 25}}) {
        ASSERT_NE(e.Control, nullptr) << e.Name;
        EXPECT_EQ(e.Control->Name(), e.Name);
        EXPECT_EQ(e.Control->Parent(), form.get()) << e.Name;
        EXPECT_EQ(e.Control->Owner(), form.get()) << e.Name;
        EXPECT_EQ(e.Control->Left(), e.Left) << e.Name;
        EXPECT_EQ(e.Control->Top(), e.Top) << e.Name;
        EXPECT_EQ(e.Control->Width(), e.Width) << e.Name;
        EXPECT_EQ(e.Control->Height(), e.Height) << e.Name;
    }
    EXPECT_EQ(form->Button1->Caption(), "Button1");
    EXPECT_EQ(form->Button1->TabOrder(), 0);
    EXPECT_TRUE(static_cast<bool>(form->Button1->OnClick));
    EXPECT_EQ(form->Image_temp->Picture()->Graphic(), nullptr);

    TBitmap* picture = form->Image1->Picture()->Bitmap();
    ASSERT_EQ(picture->Width(), 100);
    ASSERT_EQ(picture->Height(), 100);
    EXPECT_EQ(picture->PixelFormat(), pf24bit);
    const Bytes file = TestSupport::SourcePictureBytes();
    ASSERT_EQ(file.size(), 30054u);
    for (int row = 0; row < 100; ++row) {
        // The file keeps its rows bottom first behind 54 header bytes, at 100 pixels of 3 bytes
        // and no padding. Row 0 is therefore found at 54 + 99 * 300 = 29754 and row 99 at 54.
        const std::size_t stored = 54 + static_cast<std::size_t>(99 - row) * 300;
        ASSERT_TRUE(std::equal(picture->ScanLine(row), picture->ScanLine(row) + 300,
                               file.begin() + static_cast<std::ptrdiff_t>(stored)))
            << "row " << row;
    }
}

TEST(FormReader, OnClickRunsTheFormsPublishedHandlerWithTheButtonAsSender)
{
    // A stand-in handler table: the reader binds by name, so the class behind the name decides.
    struct TRecordingForm : TForm
    {
        using TForm::TForm;
        TButton* Button1 = nullptr;
        TObject* Sender = nullptr;
        void Button1Click(TObject* ClickSender) { Sender = ClickSender; }
    };
    static const TPublishedField fields[] = {Published::Field<&TRecordingForm::Button1>("Button1")};
    static const TPublishedMethod methods[] = {
        Published::Method<&TRecordingForm::Button1Click>("Button1Click")};
    // The fourth member creates an instance, as the recorder class in the next test shows. It can
    // be null here because the test constructs the root itself and hands it to the reader.
    static const TClassInfo info{"TRecordingForm", &ClassInfoOf<TForm>(), {}, nullptr, fields,
                                 methods};

    // The four End calls close, in turn, the form's properties, the button's properties, the
    // button's children and the form's children. Value type 7 marks Button1Click as an identifier,
    // which the reader resolves to the method table above.
    StreamBuilder builder;
    builder.Object("TRecordingForm", "Form1").End();
    builder.Object("TButton", "Button1").Short("OnClick").Raw({7}).Short("Button1Click").End();
    builder.End().End();
    TMemoryStream stream(builder.Get());
    TRecordingForm form(nullptr);
    ReadComponentTree(stream, form, info, [](TComponent&, TComponent&) {});

    ASSERT_NE(form.Button1, nullptr);
    form.Button1->Click();
    EXPECT_EQ(form.Sender, form.Button1);
}

TEST(FormReader, LoadedNotificationsFollowReadingOrder)
{
    // Static because a local struct's member functions cannot use ordinary local variables of the
    // test. It outlives one run, hence the clear() before reading.
    static std::vector<std::string> order;
    struct TRecorder : TComponent
    {
        using TComponent::TComponent;
        void Loaded() override { order.push_back(Name()); }
    };
    static const TClassInfo recorderClass{
        "TRecorder", nullptr, {}, [](TComponent* Owner) -> TComponent* {
            return new TRecorder(Owner);
        }};
    static const TClassInfo* const registered[] = {&recorderClass};
    // The child objects are named in the stream by class, so TRecorder has to be registered; the
    // root's class is passed in directly.
    const TestSupport::ScopedClassRegistry registry(registered);

    // A is closed before B opens, while C lies inside B: after C's two End calls, the last two
    // close the children of B and of Root. The order expected below is that of the object headers,
    // so B precedes its own child C.
    StreamBuilder builder;
    builder.Object("TRecorder", "Root").End();
    builder.Object("TRecorder", "A").End().End();
    builder.Object("TRecorder", "B").End();
    builder.Object("TRecorder", "C").End().End();
    builder.End().End();
    TMemoryStream stream(builder.Get());
    TRecorder root(nullptr);
    root.SetName("Root");
    order.clear();
    ReadComponentTree(stream, root, recorderClass, [](TComponent&, TComponent&) {});

    EXPECT_EQ(order, (std::vector<std::string>{"Root", "A", "B", "C"}));
    EXPECT_EQ(root.ComponentCount(), 3) << "nested objects are owned by the root too";
}

struct DamagedStream
{
    const char* Case;
    std::function<Bytes(const Bytes& Stored)> Damage;
    const char* ExceptionClass;
    const char* Message;
};

// Found by GoogleTest through argument-dependent lookup, so it must stay in the same namespace as
// DamagedStream. Without it a parameter would be printed as raw bytes.
void PrintTo(const DamagedStream& Row, std::ostream* Out)
{
    *Out << Row.Case;
}

class FormReaderRejects : public testing::TestWithParam<DamagedStream>
{
};

TEST_P(FormReaderRejects, WithItsExactMessageAndLeavesNothingBehind)
{
    const DamagedStream& row = GetParam();
    const Bytes stream = row.Damage(StoredFormStream());
    // Taken before the form exists. The counts must be back at these values while the form is
    // still alive, which shows that a failed read undoes its own work rather than leaving it to
    // the form's destructor.
    const std::size_t images = Diagnostics::LiveBitmapImageCount();
    const std::size_t palettes = Diagnostics::LivePaletteCount();
    StoredForm stored(stream);
    // Built by hand instead of through StoredForm::Create, which would destroy the form on failure
    // and leave nothing to inspect.
    auto form = std::make_unique<TForm1>(nullptr);
    try {
        form->AfterConstruction();
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.ClassName(), row.ExceptionClass);
        EXPECT_EQ(e.Message(), row.Message);
    }
    EXPECT_EQ(form->ComponentCount(), 0);
    EXPECT_EQ(form->Button1, nullptr);
    EXPECT_EQ(form->Image1, nullptr);
    EXPECT_EQ(form->Image_temp, nullptr);
    EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), images);
    EXPECT_EQ(Diagnostics::LivePaletteCount(), palettes);
}

namespace {

// A text description of images nested `depth` levels below the form.
std::string NestedImagesText(int Depth)
{
    std::string text = "object Form1: TForm1\n";
    for (int level = 1; level <= Depth; ++level)
        text += "object Deep" + std::to_string(level) + ": TImage\n";
    for (int level = 0; level <= Depth; ++level)
        text += "end\n";
    return text;
}

// The same nesting built by hand, past what the compiler would write.
Bytes NestedImagesStream(int Depth)
{
    StreamBuilder builder;
    builder.Object("TForm1", "Form1").End();
    // The End inside this loop closes an image's property list and leaves its child list open for
    // the next level; the loop after it closes the Depth + 1 child lists, the form's included.
    for (int level = 1; level <= Depth; ++level)
        builder.Object("TImage", "Deep" + std::to_string(level)).End();
    for (int level = 0; level <= Depth; ++level)
        builder.End();
    return builder.Get();
}

} // namespace

// The compiler and the reader share one nesting limit: the deepest form that compiles loads, and
// one level more is refused by both, each in its own words.
TEST(FormReader, LoadsTheDeepestFormTheCompilerWrites)
{
    const Bytes deepest =
        Formc::CompileTextForm(NestedImagesText(MaxObjectNesting), "deep.dfm", ".").Stream;
    // Shows that the hand-made stream equals the compiled one at the limit, so the one built below
    // with a level more differs from a valid stream in depth alone.
    EXPECT_EQ(deepest, NestedImagesStream(MaxObjectNesting));
    {
        // The inner block ends this installation before another StoredForm is set up further down.
        StoredForm stored(deepest);
        const auto form = stored.Create();
        EXPECT_EQ(form->ComponentCount(), MaxObjectNesting);
    }

    try {
        Formc::CompileTextForm(NestedImagesText(MaxObjectNesting + 1), "deeper.dfm", ".");
        ADD_FAILURE() << "the compiler accepted a form nested too deep";
    } catch (const Formc::FormcError& error) {
        EXPECT_STREQ(error.what(), "deeper.dfm:34: expected at most 32 nested objects");
    }
    const Bytes deeper = NestedImagesStream(MaxObjectNesting + 1);
    StoredForm stored(deeper);
    try {
        stored.Create();
        ADD_FAILURE() << "the reader accepted a stream nested too deep";
    } catch (const EReadError& error) {
        EXPECT_EQ(error.Message(), "Invalid stream format");
    }
}

namespace {

// Forty levels lie well beyond the limit of 32, and the 41 closing bytes keep the lists balanced,
// so depth is the sole fault. The stored stream is not used.
Bytes NestedTooDeep(const Bytes&)
{
    StreamBuilder builder;
    builder.Object("TForm1", "Form1").End();
    for (int depth = 0; depth < 40; ++depth)
        builder.Object("TImage", "Deep" + std::to_string(depth)).End();
    for (int depth = 0; depth < 41; ++depth)
        builder.End();
    return builder.Get();
}

// Type 10 is binary data with a four-byte length, here FF FF FF 7F or 2147483647, and the stream
// stops right there. The reader is expected to report the shortage as an ordinary read error.
Bytes HugeBinaryLength(const Bytes&)
{
    StreamBuilder builder;
    builder.Object("TForm1", "Form1").End();
    builder.Object("TImage", "Image1").Short("Picture.Data").Raw({10, 0xFF, 0xFF, 0xFF, 0x7F});
    return builder.Get();
}

// The type byte stands right behind the four letters of Left, hence the offset of 4. Type 8, used
// by one row, is the one written for False, which an integer property refuses.
Bytes WithFirstValueType(const Bytes& Stored, std::uint8_t Type)
{
    Bytes bytes = Stored;
    bytes[FindText(bytes, "Left") + 4] = Type;
    return bytes;
}

} // namespace

// The Case texts become part of the test names, so they have to be unique and consist of letters
// and digits. In the expected messages a nested fault such as Font.Nome is located by the object's
// name and the full path, while the reason names the last part alone.
INSTANTIATE_TEST_SUITE_P(
    DamagedStreams, FormReaderRejects,
    testing::Values(
        DamagedStream{"WrongSignature",
                      [](const Bytes& Stored) { return Replaced(Stored, "TPF0", "TPF1"); },
                      "EReadError", "Invalid stream format"},
        DamagedStream{"EmptyStream", [](const Bytes&) { return Bytes{}; }, "EReadError",
                      "Stream read error"},
        DamagedStream{
            "TruncatedInsideAName",
            [](const Bytes& Stored) { return Truncated(Stored, FindText(Stored, "Form1") + 2); },
            "EReadError", "Stream read error"},
        DamagedStream{
            "TruncatedInsideAValue",
            [](const Bytes& Stored) { return Truncated(Stored, FindText(Stored, "MS Sans") + 3); },
            "EReadError", "Stream read error"},
        DamagedStream{"TruncatedInsideTheBinaryPayload",
                      [](const Bytes& Stored) {
                          return Truncated(Stored, FindText(Stored, "TBitmap") + 5000);
                      },
                      "EReadError", "Stream read error"},
        DamagedStream{"TruncatedBeforeTheLastEndMarker",
                      [](const Bytes& Stored) { return Truncated(Stored, Stored.size() - 1); },
                      "EReadError", "Stream read error"},
        DamagedStream{"TruncatedBeforeBothEndMarkers",
                      [](const Bytes& Stored) { return Truncated(Stored, Stored.size() - 2); },
                      "EReadError", "Stream read error"},
        DamagedStream{"UnknownProperty",
                      [](const Bytes& Stored) {
                          // The literals are split because the C of Caption and the F of Foo are
                          // hex digits and would otherwise join the escape. The length byte is
                          // replaced together with the name; the leftover letters do not matter,
                          // as the unknown name already ends the read.
                          return Replaced(Stored,
                                          "\x07"
                                          "Caption",
                                          "\x03"
                                          "Foo");
                      },
                      "EReadError", "Error reading Form1->Foo: Property Foo does not exist"},
        DamagedStream{
            "UnknownNestedProperty",
            [](const Bytes& Stored) { return Replaced(Stored, "Font.Name", "Font.Nome"); },
            "EReadError", "Error reading Form1->Font.Nome: Property Nome does not exist"},
        DamagedStream{
            "BadPropertyPath",
            [](const Bytes& Stored) { return Replaced(Stored, "Font.Height", "Left.Height"); },
            "EReadError", "Error reading Form1->Left.Height: Invalid property path"},
        DamagedStream{
            "UnknownHandler",
            [](const Bytes& Stored) { return Replaced(Stored, "Button1Click", "Button2Click"); },
            "EReadError", "Error reading Button1->OnClick: Invalid property value"},
        DamagedStream{"ValueOfTheWrongKind",
                      [](const Bytes& Stored) { return WithFirstValueType(Stored, 8); },
                      "EReadError", "Error reading Form1->Left: Invalid property value"},
        DamagedStream{"UnknownValueType",
                      [](const Bytes& Stored) { return WithFirstValueType(Stored, 5); },
                      "EReadError", "Error reading Form1->Left: Invalid property value"},
        DamagedStream{"UnknownClass",
                      [](const Bytes& Stored) { return Replaced(Stored, "TButton", "TFooBar"); },
                      "EClassNotFound", "Class TFooBar not found"},
        DamagedStream{"PayloadClassNameInAnotherCase",
                      [](const Bytes& Stored) { return Replaced(Stored, "TBitmap", "Tbitmap"); },
                      "EClassNotFound", "Class Tbitmap not found"},
        DamagedStream{"PayloadThatIsNoBitmap",
                      [](const Bytes& Stored) { return Replaced(Stored, "BM", "MB"); },
                      "EInvalidGraphic", "Bitmap image is not valid"},
        DamagedStream{"NestedTooDeep", NestedTooDeep, "EReadError", "Invalid stream format"},
        DamagedStream{"BinaryLengthBeyondTheStream", HugeBinaryLength, "EReadError",
                      "Stream read error"}),
    [](const testing::TestParamInfo<DamagedStream>& Info) { return Info.param.Case; });

TEST(FormReader, AMissingDescriptionIsReportedByTheClassName)
{
    const TestSupport::ScopedResources none({});
    TForm1 form(nullptr);
    try {
        form.AfterConstruction();
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        // The name appears as the class spells it, not in the capitals used for the table entry.
        EXPECT_EQ(e.Message(), "Resource TForm1 not found");
    }
}
