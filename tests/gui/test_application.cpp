/*
 * Tests the application object and its forms against real Qt widgets: creating forms and undoing a
 * failed creation, reporting exceptions in message boxes, and painting. The fixture makes a fresh
 * Application and Screen for each test and takes them down afterwards, while the Qt session is
 * shared by the whole run. Tests build forms through Application->CreateForm, find the matching
 * widget by its caption, and then compare the layer's state with what Qt shows. Message boxes are
 * observed through FBoxes, which keeps what each box showed and can run a callback while one is
 * open.
 */
#include "BitmapImage.hpp"
#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "NativeDriver.hpp"
#include "Startup.hpp"
#include "StdCtrls.hpp"
#include "Windows.hpp"
#include "support/ExpectRaises.hpp"
#include "support/GuiTestSupport.hpp"

#include <QApplication>
#include <QPushButton>
#include <QStyle>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <new>
#include <optional>

namespace {

// Application and Screen as the process entry makes them, with the program's resources (the
// forms here take the window icon from them).
class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The resources go in first, so that they are in place when the application and its forms
        // are made.
        InstallResources(ProgramResources());
        FApplicationAndScreen.emplace();
    }
    void TearDown() override { FApplicationAndScreen.reset(); }

    std::optional<TApplicationAndScreen> FApplicationAndScreen;
    // Constructed with the fixture and destroyed after TearDown, so it is there for the whole life
    // of Application.
    ErrorBoxAnswerer FBoxes;
};

// A 24-bit picture whose pixel (x, y) is (red x, green y, blue 7): no two pixels alike.
void FillGradient(TBitmap& Bitmap, int Side)
{
    // The format comes first because the loop relies on three bytes per pixel, in the order blue,
    // green, red: pixel (3, 2) is bytes 9 to 11 of row 2, holding 7, 2, 3. A side above 256 would
    // wrap the BYTE values and repeat pixels.
    Bitmap.SetPixelFormat(pf24bit);
    Bitmap.SetWidth(Side);
    Bitmap.SetHeight(Side);
    for (int y = 0; y < Side; ++y) {
        BYTE* row = Bitmap.ScanLine(y);
        for (int x = 0; x < Side; ++x) {
            row[3 * x] = 7;
            row[3 * x + 1] = static_cast<BYTE>(y);
            row[3 * x + 2] = static_cast<BYTE>(x);
        }
    }
}

enum class FailureCase
{
    InConstructor,
    InAfterConstruction,
    AfterShowing,
    // The exception thrown here is std::bad_alloc, which is not one of the layer's Exception
    // classes.
    WithForeignObject
};

// Builds components as the form reader would, then fails where the test says.
class FailingForm : public TForm
{
public:
    // CreateForm constructs the form itself and passes only an owner, so the case to play and what
    // the constructor saw travel through statics. The test sets both again before each creation.
    static inline FailureCase Failure = FailureCase::InConstructor;
    static inline bool ReferenceWasSet = false;

    explicit FailingForm(TComponent* Owner);
    void AfterConstruction() override;
};

// The variable handed to CreateForm. It sits at namespace scope so that the constructor can look
// at it while the form is still being built.
FailingForm* FailingFormReference = nullptr;

FailingForm::FailingForm(TComponent* Owner) : TForm(Owner)
{
    // True only if CreateForm stored the new form's address before the constructor body ran, so
    // that code run during construction can already use the reference.
    ReferenceWasSet = FailingFormReference == this;
    auto* image = new TImage(this);
    image->SetParent(this);
    // Gives the image real pixel data, so that the count of live bitmap images has something to
    // catch if the cleanup misses it.
    FillGradient(*image->Picture()->Bitmap(), 10);
    auto* button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(10, 10, 75, 25);
    if (Failure == FailureCase::InConstructor)
        throw EReadError("Stream read error");
}

void FailingForm::AfterConstruction()
{
    switch (Failure) {
    // Not reached in practice: the constructor has already thrown in this case.
    case FailureCase::InConstructor:
        break;
    case FailureCase::InAfterConstruction:
        throw EClassNotFound("Class TThing not found");
    case FailureCase::AfterShowing:
        // Showing first gives the form a native window, which the cleanup then has to remove as
        // well.
        Show();
        throw EReadError("Invalid stream format");
    case FailureCase::WithForeignObject:
        throw std::bad_alloc();
    }
}

class PlainForm : public TForm
{
public:
    using TForm::TForm;
};

// A plain form of the application's with its caption and rectangle, not yet shown.
PlainForm* CreatePlainForm(const char* Caption, const TNativeRect& Bounds)
{
    PlainForm* form = nullptr;
    // CreateForm hands the form back through the pointer, and Application owns it, so callers do
    // not delete it. The first form made this way in a test is also the main form.
    Application->CreateForm(&form);
    form->SetCaption(Caption);
    form->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
    return form;
}

// A control of type Control on the form, at its rectangle.
template <class Control> Control* AddControl(TForm* Form, const TNativeRect& Bounds)
{
    auto* control = new Control(Form);
    // The form is both owner and parent: the owner frees the control, the parent shows it.
    control->SetParent(Form);
    control->SetBounds(Bounds.Left, Bounds.Top, Bounds.Width, Bounds.Height);
    return control;
}

} // namespace

TEST_F(ApplicationTest, AFailedFormCreationLeavesNothingBehind)
{
    // The counts are taken once, before the loop, and compared after every case, so a leak is
    // reported under the case that caused it.
    const std::size_t controls = Diagnostics::LiveControlCount();
    const std::size_t images = Diagnostics::LiveBitmapImageCount();
    const auto windows = QApplication::allWidgets().size();
    for (const FailureCase failure : {FailureCase::InConstructor, FailureCase::InAfterConstruction,
                                      FailureCase::AfterShowing, FailureCase::WithForeignObject}) {
        SCOPED_TRACE(static_cast<int>(failure));
        FailingForm::Failure = failure;
        FailingForm::ReferenceWasSet = false;
        bool rethrown = false;
        try {
            Application->CreateForm(&FailingFormReference);
        } catch (const Exception&) {
            // Each handler accepts only the cases meant for it, so an exception turned into the
            // other kind on its way out leaves rethrown false.
            rethrown = failure != FailureCase::WithForeignObject;
        } catch (const std::bad_alloc&) {
            rethrown = failure == FailureCase::WithForeignObject;
        }
        EXPECT_TRUE(rethrown);
        // Together with the next check this shows that the reference was set during construction
        // and cleared again after the failure.
        EXPECT_TRUE(FailingForm::ReferenceWasSet);
        EXPECT_EQ(FailingFormReference, nullptr);
        EXPECT_EQ(Application->MainForm(), nullptr);
        EXPECT_EQ(Application->ComponentCount(), 0);
        EXPECT_EQ(Diagnostics::LiveControlCount(), controls);
        EXPECT_EQ(Diagnostics::LiveBitmapImageCount(), images);
        EXPECT_EQ(QApplication::allWidgets().size(), windows);
    }
    // A failed creation is reported to the caller by the exception alone; showing a box is left to
    // whoever catches it.
    EXPECT_TRUE(FBoxes.Boxes.empty());
}

TEST_F(ApplicationTest, TheFirstFormCreatedIsTheMainForm)
{
    PlainForm* first = nullptr;
    PlainForm* second = nullptr;
    Application->CreateForm(&first);
    Application->CreateForm(&second);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(Application->MainForm(), first);
    EXPECT_EQ(first->Owner(), Application);
    // Deleting the main form must clear MainForm: it neither dangles nor passes to the second
    // form, which still exists.
    delete first;
    EXPECT_EQ(Application->MainForm(), nullptr);
}

// GuiTestMain.cpp gives the session a command line full of Qt's own options; had any reached
// Qt, the platform, the layout direction or the style would show it (and the program's tests
// would find its window elsewhere, at another size, with another title).
TEST_F(ApplicationTest, QtSeesNoneOfTheCommandLineButTheProgramName)
{
    EXPECT_EQ(QCoreApplication::arguments(), QStringList{QStringLiteral("gui_tests")});
    EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
    EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    // Which style Qt picks by itself depends on the platform, so the test only rules one out.
    EXPECT_NE(QApplication::style()->name(), QStringLiteral("windows"));
}

// With no window system to make the window, showing the form is an OS call that failed with no
// code to give.
TEST_F(ApplicationTest, AFormWithoutAWindowSystemToShowItIsAnOSError)
{
    PlainForm* form = nullptr;
    Application->CreateForm(&form);
    // Removes the driver for one scope. The member initialiser saves the current driver before the
    // constructor body replaces it, and the destructor puts it back even if an exception leaves
    // the scope. Later tests and TearDown therefore find the driver installed.
    struct DriverAway
    {
        TNativeDriver* Driver = NativeDriver();
        DriverAway() { InstallNativeDriver(nullptr); }
        ~DriverAway() { InstallNativeDriver(Driver); }
    };
    {
        const DriverAway away;
        TestSupport::ExpectRaises<EOSError>([&] { form->Show(); },
                                            "A call to an OS function failed");
    }
    // A Show that failed must not leave the form claiming to be visible.
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(FBoxes.Boxes.empty());
}

TEST_F(ApplicationTest, HandleExceptionShowsOneBoxPerFailureExceptAbort)
{
    struct Row
    {
        const char* What;
        void (*Throw)();
        int Boxes;
        const char* Text;
    };
    // A message gains a full stop unless it is empty or already ends in one: "Disk full" becomes
    // "Disk full.", while "Done." stays as it is. Anything that is not an Exception gets the same
    // fixed text, whatever its type, and EAbort shows nothing.
    const Row rows[] = {
        {"abort", [] { throw EAbort("Operation aborted"); }, 0, ""},
        {"exception", [] { throw Exception("Disk full"); }, 1, "Disk full."},
        {"derived exception", [] { throw EReadError("Stream read error"); }, 1,
         "Stream read error."},
        {"message ending in a stop", [] { throw Exception("Done."); }, 1, "Done."},
        {"empty message", [] { throw Exception(""); }, 1, ""},
        {"std::bad_alloc", [] { throw std::bad_alloc(); }, 1, "External exception EEFFACE."},
        {"int", [] { throw 42; }, 1, "External exception EEFFACE."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.What);
        FBoxes.Boxes.clear();
        try {
            row.Throw();
        } catch (...) {
            // The argument is the sender, not the exception. HandleException has to find the
            // exception being handled by itself, so it must be called from inside a catch block.
            Application->HandleException(nullptr);
        }
        // An assertion that stops the test, since front() below must not be called on an empty
        // list.
        ASSERT_EQ(static_cast<int>(FBoxes.Boxes.size()), row.Boxes);
        if (row.Boxes == 0)
            continue;
        const SeenBox& box = FBoxes.Boxes.front();
        EXPECT_EQ(box.Text.toStdString(), row.Text);
        EXPECT_EQ(box.Caption, QStringLiteral("gui_tests")); // the executable's name
        EXPECT_EQ(box.Icon, QMessageBox::Critical);
        EXPECT_EQ(box.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_TRUE(box.ApplicationModal);
        EXPECT_TRUE(box.ActiveModal);
    }
}

TEST_F(ApplicationTest, TheBoxBlocksTheFormAndGivesBackActivationAndFocus)
{
    PlainForm* form = CreatePlainForm("Boxed", {100, 100, 300, 200});
    auto* button = AddControl<TButton>(form, {20, 20, 75, 25});
    button->SetCaption("Go");
    int clicks = 0;
    button->OnClick = [&](TObject*) { ++clicks; };
    form->Show();

    QWidget* window = FindWindow("Boxed");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QPushButton* native = FindButton(window, "Go");
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->hasFocus()); // the first control in tab order, on first activation

    // Runs while the box is open and clicks where the button is. The click counts as blocked only
    // because the same click after the box has closed does reach the button.
    FBoxes.WhileOpen = [&](QMessageBox&) { Click(window, native->geometry().center()); };
    try {
        throw Exception("Disk full");
    } catch (...) {
        Application->HandleException(nullptr);
    }
    // Without a box the callback would not have run, and zero clicks would prove nothing.
    ASSERT_EQ(FBoxes.Boxes.size(), 1u);
    EXPECT_EQ(clicks, 0) << "the form took a click while the box was open";
    EXPECT_TRUE(QTest::qWaitForWindowActive(window));
    EXPECT_TRUE(native->hasFocus());
    Click(window, native->geometry().center());
    EXPECT_EQ(clicks, 1);
}

TEST_F(ApplicationTest, TheFormPaintsBackgroundThenImagesInOrderEachClippedToItsBox)
{
    PlainForm* form = CreatePlainForm("Painted", {0, 0, 400, 300});
    const auto addImage = [&](int Left, int Top) {
        return AddControl<TImage>(form, {Left, Top, 100, 100});
    };
    TImage* large = addImage(8, 8);  // a 120 x 120 picture in a 100 x 100 box
    TImage* gray = addImage(50, 50); // painted after the first, so on top of it
    TImage* device = addImage(200, 8);
    addImage(200, 150); // empty: the background shows
    FillGradient(*large->Picture()->Bitmap(), 120);

    TBitmap* grayBitmap = gray->Picture()->Bitmap();
    grayBitmap->SetWidth(100);
    grayBitmap->SetHeight(100);
    grayBitmap->SetPixelFormat(pf8bit);
    LOGPALETTE description;
    description.palVersion = PaletteVersion;
    description.palNumEntries = 256;
    for (int i = 0; i < 256; ++i) {
        const auto level = static_cast<BYTE>(i);
        // Blue runs opposite to red and green, so a picture painted without its palette, or with
        // red and blue swapped, gives a different colour.
        description.palPalEntry[i] = {level, level, static_cast<BYTE>(255 - i), 0};
    }
    grayBitmap->SetPalette(CreatePalette(&description));
    // Each row holds one palette index, twice its number: row 20 holds 40, which the palette turns
    // into (40, 40, 215). The last row holds 198, still within a byte.
    for (int y = 0; y < 100; ++y)
        std::fill_n(grayBitmap->ScanLine(y), 100, static_cast<BYTE>(2 * y));

    // No pixel format is set here, so this covers the layout a new bitmap has by default.
    TBitmap* deviceBitmap = device->Picture()->Bitmap(); // 32 bits: blue, green, red, unused
    deviceBitmap->SetWidth(100);
    deviceBitmap->SetHeight(100);
    for (int y = 0; y < 100; ++y) {
        BYTE* row = deviceBitmap->ScanLine(y);
        for (int x = 0; x < 100; ++x) {
            row[4 * x] = 200;
            row[4 * x + 1] = static_cast<BYTE>(x);
            row[4 * x + 2] = 10;
            row[4 * x + 3] = 0;
        }
    }

    form->Show();
    QWidget* window = FindWindow("Painted");
    ASSERT_NE(window, nullptr);
    // grab renders the widget into a pixmap by itself, so there is no need to wait for the window
    // to be exposed.
    const QImage shot = window->grab().toImage();
    const QColor background = QApplication::palette().color(QPalette::Active, QPalette::Button);
    const auto at = [&](int X, int Y) { return shot.pixelColor(X, Y); };

    EXPECT_EQ(at(4, 4), background);
    EXPECT_EQ(at(8, 8), QColor(0, 0, 7));             // picture's top-left at the box's
    EXPECT_EQ(at(8 + 99, 8 + 10), QColor(99, 10, 7)); // last column of the box
    EXPECT_EQ(at(8 + 100, 8 + 10), background);       // the picture goes on; the box does not
    // Just below the first box, at a column left of the second image, which starts at 50, so only
    // the background can be here.
    EXPECT_EQ(at(20, 8 + 100), background);
    EXPECT_EQ(at(50 + 10, 50 + 20), QColor(40, 40, 215)); // the later image covers the first
    EXPECT_EQ(at(200 + 30, 8 + 5), QColor(10, 30, 200));
    EXPECT_EQ(at(250, 200), background);
}

TEST_F(ApplicationTest, InvalidateSchedulesAPaintAndRepaintPaintsAtOnce)
{
    PlainForm* form = CreatePlainForm("Repainted", {0, 0, 300, 200});
    auto* image = AddControl<TImage>(form, {10, 10, 50, 50});
    form->Show();
    QWidget* window = FindWindow("Repainted");
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    // Lets the paints caused by showing the window finish before counting starts.
    QCoreApplication::processEvents();

    struct PaintCounter final : QObject
    {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            Paints += Event->type() == QEvent::Paint ? 1 : 0;
            // Returning false passes the event on, so the window still paints while being counted.
            return false;
        }
    } counter;
    window->installEventFilter(&counter);

    FillGradient(*image->Picture()->Bitmap(), 50); // each change invalidates the box
    // The changes above must only schedule a paint; none may happen until the event loop runs.
    EXPECT_EQ(counter.Paints, 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.Paints > 0; }));
    // How many paints the loop delivered is not fixed, so Repaint is measured against the count so
    // far. It must add exactly one without the loop running.
    const int before = counter.Paints;
    image->Repaint();
    EXPECT_EQ(counter.Paints, before + 1);
    EXPECT_EQ(window->grab(QRect(10, 10, 1, 1)).toImage().pixelColor(0, 0), QColor(0, 0, 7));
    // The counter is local to this test, while the form and its window live on until TearDown.
    window->removeEventFilter(&counter);
}

TEST_F(ApplicationTest, AFailingPaintIsReportedOnceThePaintIsOver)
{
    struct FailingControl final : TControl
    {
        using TControl::TControl;
        // Fails on the first paint only, so that a later paint can show that the form has
        // recovered.
        int FailuresLeft = 1;
        void Paint(TNativeCanvas&, const TNativeRect&) override
        {
            if (FailuresLeft > 0) {
                --FailuresLeft;
                throw Exception("Paint failed");
            }
        }
    };
    PlainForm* form = CreatePlainForm("Failing paint", {0, 0, 300, 200});
    auto* control = AddControl<FailingControl>(form, {10, 10, 20, 20});
    QWidget* window = nullptr;
    FBoxes.WhileOpen = [&](QMessageBox&) {
        // Also checks the timing: window is assigned only after Show returns, so a box opened
        // during Show would fail here.
        ASSERT_NE(window, nullptr);
        // Qt sets this attribute while a widget handles a paint event. A box runs its own event
        // loop, so it has to wait until the paint has ended.
        EXPECT_FALSE(window->testAttribute(Qt::WA_WState_InPaintEvent));
    };
    form->Show();
    window = FindWindow("Failing paint");
    ASSERT_NE(window, nullptr);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !FBoxes.Boxes.empty(); }));
    EXPECT_EQ(FBoxes.Boxes[0].Text, QStringLiteral("Paint failed."));
    EXPECT_EQ(control->FailuresLeft, 0);
    // This paint succeeds, so the count must stay at one: the earlier failure is not reported
    // again.
    window->repaint();
    QCoreApplication::processEvents();
    EXPECT_EQ(FBoxes.Boxes.size(), 1u);
}
