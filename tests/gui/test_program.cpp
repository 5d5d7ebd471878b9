/*
 * Runs the program's WinMain inside the test process and checks it from within its own event loop.
 * A test that needs the form on screen first hands its checks to PostToLoop and then calls
 * RunProgram, so the checks are waiting when the loop starts; the exit code and the recorded
 * message boxes are looked at after it returns. Form1, the application palette and the allocation
 * switch are global to the process, so a test that changes one has to leave it fit for the next
 * run. The display test is the exception: it starts the built executable as a separate process.
 */
#include "Forms.hpp"
#include "Startup.hpp"
#include "Unit1.h"
#include "support/GuiTestSupport.hpp"
#include "support/ProcessState.hpp"
#include "support/ProgramFixture.hpp"

#include <QApplication>
#include <QFontInfo>
#include <QPaintEvent>
#include <QPalette>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

// The program itself: its WinMain (src/main.cpp) with its embedded form and icon, started and
// ended by the layer as the process entry does, in a folder of its own for the file it writes.
class ProgramTest : public TestSupport::ProgramFixture<>
{
protected:
    int RunProgram() { return RunWinMain(WinMain, ""); }

    // The main form on screen and active, with its button.
    struct OnScreen
    {
        QWidget* Window = nullptr;
        QPushButton* Button = nullptr;
    };
    // Needs the event loop, because waiting for activation processes events. A missing or never
    // activated window gives two null pointers, and a missing button leaves just Button null, so a
    // caller that asserts Button has covered both.
    static OnScreen Find()
    {
        OnScreen found;
        found.Window = FindWindow("Form1");
        if (found.Window == nullptr || !QTest::qWaitForWindowActive(found.Window))
            return {};
        found.Button = FindButton(found.Window, "Button1");
        return found;
    }

    // Counts the handler's runs without changing what it does.
    int* CountClicks()
    {
        FClicks = 0;
        // The stored handler is copied before OnClick is replaced, so the wrapper calls the
        // original and not itself. The count goes up before the call, which means that a click
        // whose handler throws is counted too.
        TNotifyEvent handler = Form1->Button1->OnClick;
        Form1->Button1->OnClick = [this, handler](TObject* Sender) {
            ++FClicks;
            handler(Sender);
        };
        return &FClicks;
    }

    // Dereferences Form1, so it can be called only while the main form exists. A graphic that is
    // there but empty counts as not drawn.
    static bool ResultWasDrawn()
    {
        const TGraphic* graphic = Form1->Image_temp->Picture()->Graphic();
        return graphic != nullptr && !graphic->Empty();
    }

    int FClicks = 0;
};

} // namespace

TEST_F(ProgramTest, ShowsTheStoredFormAndAMouseClickRunsTheConversion)
{
    PostToLoop([this] {
        const OnScreen screen = Find();
        ASSERT_NE(screen.Button, nullptr);
        QWidget* window = screen.Window;
        EXPECT_EQ(window->frameGeometry(), QRect(192, 114, 783, 540));
        EXPECT_TRUE(window->windowFlags().testFlags(
            Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        // A window of fixed size has equal minimum and maximum sizes, so a difference shows that
        // the border can be dragged.
        EXPECT_NE(window->minimumSize(), window->maximumSize()); // sizeable
        EXPECT_FALSE(window->windowIcon().isNull());
        // The button covers x 272 to 346 and y 184 to 208, so the point (400, 400) lies well
        // outside it and shows the form's own background.
        EXPECT_EQ(window->grab(QRect(400, 400, 1, 1)).toImage().pixelColor(0, 0),
                  QApplication::palette().color(QPalette::Active, QPalette::Button));

        // Stored at 96 pixels per inch with "0" 13 pixels high: nothing was rescaled.
        QPushButton* button = screen.Button;
        EXPECT_EQ(Screen->PixelsPerInch(), 96);
        EXPECT_EQ(Screen->TextHeight(*Form1->Font(), "0"), 13);
        EXPECT_EQ(button->geometry(), QRect(272, 184, 75, 25));
        EXPECT_EQ(button->font().pixelSize(), 11);
        EXPECT_EQ(QFontInfo(button->font()).family(), QStringLiteral("DejaVu Sans"));
        EXPECT_TRUE(button->hasFocus());

        int* clicks = CountClicks();
        // The button already has the focus here. Without taking it away, the check after the press
        // would pass even if a press did not move the focus.
        button->clearFocus();
        // The mouse helpers get the window and a point in it, here the button's centre (309, 196),
        // so the press has to find its way to the button as a real one would.
        MousePress(window, button->geometry().center());
        EXPECT_TRUE(button->hasFocus());
        EXPECT_EQ(*clicks, 0) << "the click fires on release";
        MouseRelease(window, button->geometry().center());
        EXPECT_EQ(*clicks, 1);
        EXPECT_TRUE(ResultWasDrawn());
        EXPECT_TRUE(std::filesystem::exists(FFolder.Path() / "Image_Test01.bmp"));
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(FBoxes.Boxes.empty());
}

TEST_F(ProgramTest, TheFirstPaintHookRunsOnceAfterTheMainFormFirstPaints)
{
    int firstPaints = 0;
    // Declared outside the posted checks so that the hook is in place before the program starts
    // and stays until it has ended.
    const TestSupport::ScopedFirstPaintHook hook([&] { ++firstPaints; });
    PostToLoop([&] {
        const OnScreen screen = Find();
        ASSERT_NE(screen.Window, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([&] { return firstPaints > 0; }));
        // A second paint is forced once the first has been seen; a hook that ran on every paint
        // would raise the count above the 1 expected at the end.
        screen.Window->repaint();
        QCoreApplication::processEvents();
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(firstPaints, 1);
}

TEST_F(ProgramTest, SpaceAndEnterClickTheFocusedButtonAndEscapeDoesNothing)
{
    PostToLoop([this] {
        const OnScreen screen = Find();
        ASSERT_NE(screen.Button, nullptr);
        // The keys below are sent to the window, not to the button, so they can click it only if
        // it holds the focus.
        ASSERT_TRUE(screen.Button->hasFocus());
        int* clicks = CountClicks();
        struct Row
        {
            int Key;
            Qt::KeyboardModifiers Modifiers;
            int Clicks;
        };
        const Row rows[] = {
            {Qt::Key_Escape, Qt::NoModifier, 0},
            {Qt::Key_Space, Qt::NoModifier, 1},
            {Qt::Key_Return, Qt::NoModifier, 1},
            {Qt::Key_Enter, Qt::KeypadModifier, 1},
        };
        for (const Row& row : rows) {
            // The count runs on through all rows, so each row compares against its own starting
            // value; the total goes 0, 1, 2, 3 over the four keys.
            const int before = *clicks;
            PressKey(screen.Window, row.Key, row.Modifiers);
            EXPECT_EQ(*clicks - before, row.Clicks) << "key " << row.Key;
        }
        EXPECT_TRUE(screen.Window->isVisible()) << "Escape closed the form";
    });
    EXPECT_EQ(RunProgram(), 0);
}

// A dark theme switched on while the program runs: the form and its button are painted again,
// in the new colours, without anything else happening to them.
TEST_F(ProgramTest, ADarkPaletteSetWhileRunningRepaintsTheFormAndTheButtonInIt)
{
    // The palette belongs to the whole application. Restoring it in a destructor in the test's
    // body, not in the posted checks, puts it back after the program has ended, even when an
    // assertion leaves the checks early.
    struct PaletteRestorer
    {
        QPalette Before = QApplication::palette();
        ~PaletteRestorer() { QApplication::setPalette(Before); }
    } restorer;
    // What a widget has painted since it was watched.
    struct PaintedRegion final : QObject
    {
        QRegion Painted;
        // Returns false so that the widget still handles the event and really paints. Regions are
        // added up, since a repaint may arrive as several paint events.
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint)
                Painted += static_cast<QPaintEvent*>(Event)->region();
            return false;
        }
    };

    PostToLoop([] {
        const OnScreen screen = Find();
        ASSERT_NE(screen.Button, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.Window));
        const QPoint background(400, 400);
        const QPoint face(8, 12); // left of the caption, inside the focus frame
        const auto lightness = [](QWidget* Widget, QPoint Point) {
            return Widget->grab(QRect(Point, QSize(1, 1))).toImage().pixelColor(0, 0).lightness();
        };
        ASSERT_GT(lightness(screen.Window, background), 160) << "the test starts from light";
        ASSERT_GT(lightness(screen.Button, face), 160);
        // Paints still pending from the start are delivered before the filters go in; otherwise
        // they could be mistaken for the answer to the new palette.
        QCoreApplication::processEvents();

        PaintedRegion formPaints;
        PaintedRegion buttonPaints;
        screen.Window->installEventFilter(&formPaints);
        screen.Button->installEventFilter(&buttonPaints);
        // The two colours are the button and the window role, in that order. They differ on
        // purpose in the checks below: the form's background must take the button colour (40, 42,
        // 46), not (30, 30, 32).
        QPalette dark(QColor(40, 42, 46), QColor(30, 30, 32));
        for (const auto role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            dark.setColor(role, QColor(235, 235, 235));
        QApplication::setPalette(dark);

        // The button's repaint repaints the form behind it; the rest of the form is its own.
        EXPECT_TRUE(QTest::qWaitFor([&] { return formPaints.Painted.contains(background); }))
            << "the form's background was not painted again";
        EXPECT_TRUE(QTest::qWaitFor([&] { return buttonPaints.Painted.contains(face); }))
            << "Button1 was not painted again";
        // Grabbing a widget makes it paint as well, so the grabs come after the waits. A grab made
        // earlier would fill the recorded region without the palette having caused any repaint.
        screen.Window->removeEventFilter(&formPaints);
        screen.Button->removeEventFilter(&buttonPaints);
        EXPECT_EQ(screen.Window->grab(QRect(background, QSize(1, 1))).toImage().pixelColor(0, 0),
                  dark.color(QPalette::Active, QPalette::Button));
        // The dark button colour has a lightness of 43, halfway between its smallest and largest
        // channel (40 and 46), which leaves room for shading below the limit of 80.
        EXPECT_LT(lightness(screen.Button, face), 80) << "Button1's face in the dark palette";
    });
    EXPECT_EQ(RunProgram(), 0);
}

TEST_F(ProgramTest, AFailingClickShowsTheBoxAndTheLoopGoesOn)
{
    PostToLoop([this] {
        const OnScreen screen = Find();
        ASSERT_NE(screen.Button, nullptr);
        const QPoint button = screen.Button->geometry().center();
        int* clicks = CountClicks();
        // Runs while the message box is open and tries to click the form behind it. The failing
        // click has already been counted, so the count must stay at 1.
        FBoxes.WhileOpen = [&](QMessageBox&) {
            Click(screen.Window, button);
            EXPECT_EQ(*clicks, 1) << "the form took a click while the box was open";
        };
        // Skips no allocation and fails one, so it is armed right before the click: any AllocMem
        // call in between would use up the failure. The later click then allocates normally.
        TestSupport::FailAllocations(0, 1); // the sample buffer: std::bad_alloc
        Click(screen.Window, button);
        ASSERT_EQ(FBoxes.Boxes.size(), 1u);
        EXPECT_EQ(FBoxes.Boxes[0].Text, QStringLiteral("External exception EEFFACE."));
        EXPECT_FALSE(ResultWasDrawn());

        EXPECT_TRUE(QTest::qWaitForWindowActive(screen.Window));
        EXPECT_TRUE(screen.Button->hasFocus());
        Click(screen.Window, button);
        // One failing click and one good one; the click tried behind the open box added nothing.
        EXPECT_EQ(*clicks, 2);
        EXPECT_TRUE(ResultWasDrawn());
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(FBoxes.Boxes.size(), 1u);
}

TEST_F(ProgramTest, AFailedStartShowsTheBoxAndEndsWithAFailureCode)
{
    struct Row
    {
        const char* Missing;
        const char* Text;
    };
    const Row rows[] = {
        {"TFORM1", "Resource TForm1 not found."},
        {"MAINICON", "Resource MAINICON not found."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.Missing);
        const std::vector<TResourceEntry> resources = ProgramResourcesWithout({row.Missing});
        const TestSupport::ScopedResources installed(resources);
        // Both rows share one fixture, so the box left by the first row has to go before the
        // second is counted.
        FBoxes.Boxes.clear();
        EXPECT_NE(RunProgram(), 0);
        ASSERT_EQ(FBoxes.Boxes.size(), 1u);
        EXPECT_EQ(FBoxes.Boxes[0].Text.toStdString(), row.Text);
        EXPECT_EQ(FBoxes.Boxes[0].Caption, QStringLiteral("gui_tests"));
        EXPECT_EQ(FindWindow("Form1"), nullptr);
        // Without its stored form Form1 must stay null. For the missing icon the pointer is not
        // checked, and it is reset below so that the next run starts from null in either case.
        if (std::string_view(row.Missing) == "TFORM1") {
            EXPECT_EQ(Form1, nullptr);
        }
        Form1 = nullptr;
    }
}

TEST(ProgramWithoutDisplay, EndsWithOneLineAndAFailureCode)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    // Naming the platform overrides a value inherited from the test's environment, such as
    // offscreen, with which Qt would start without needing a display.
    environment.insert("QT_QPA_PLATFORM", "xcb");
    program.setProcessEnvironment(environment);
    program.start(GRAYLEVEL_EXECUTABLE, {});
    ASSERT_TRUE(program.waitForFinished(30000));
    // Checked before the exit code, which means something only if the process ended by itself and
    // did not crash.
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 2);
    EXPECT_EQ(program.readAllStandardError().toStdString(),
              "graylevel: cannot open a display: DISPLAY is not set\n");
}
