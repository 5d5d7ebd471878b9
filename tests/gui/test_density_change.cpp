// On a desktop of two screens of different densities (Qt's offscreen platform, configured by
// two_screens.json): the form follows its window from one screen to the other.

#include "Forms.hpp"
#include "Startup.hpp"
#include "Unit1.h"
#include "Windows.hpp"
#include "support/BmpBytes.hpp"
#include "support/Bytes.hpp"
#include "support/GuiTestSupport.hpp"
#include "support/ProgramFixture.hpp"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

using DensityChangeTest = TestSupport::ProgramFixture<>;

QScreen* ScreenAtDensity(int PixelsPerInch)
{
    for (QScreen* screen : QGuiApplication::screens())
        if (qRound(screen->logicalDotsPerInch()) == PixelsPerInch)
            return screen;
    return nullptr;
}

// The result file as it must be: the stored photograph's blue bytes under a gray palette.
TestSupport::Bytes ExpectedResultFile()
{
    using namespace TestSupport;
    static const Bytes source = SourcePictureBytes();
    const std::size_t pixels = U32At(source, BmpOffset::bfOffBits);
    return MakeBmp({100, 100, 8, 256, [&](int StoredRow, int Column) {
                        return source[pixels + static_cast<std::size_t>(StoredRow) * 300 +
                                      static_cast<std::size_t>(Column) * 3];
                    }});
}

} // namespace

// Each screen's layout comes from the stored form, not from the screen before: the controls and
// the button's font double on the dense screen, and back on the first screen they are as stored.
// The window keeps the size it has, the stored one at first and then one the user gave it,
// grown on the dense screen only as far as the controls need; the stored size is what it opened
// with, not what it goes back to. A click still writes the exact file.
TEST_F(DensityChangeTest, TheFormLaysItselfOutAgainOnAScreenOfAnotherDensityAndBack)
{
    PostToLoop([] {
        QWidget* window = FindWindow("Form1");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QPushButton* button = FindButton(window, "Button1");
        ASSERT_NE(button, nullptr);
        QScreen* standard = ScreenAtDensity(96);
        QScreen* dense = ScreenAtDensity(192);
        ASSERT_TRUE(standard != nullptr && dense != nullptr) << "two_screens.json not in use";
        ASSERT_EQ(window->screen(), standard);

        for (const bool resizedByTheUser : {false, true}) {
            SCOPED_TRACE(resizedByTheUser ? "a size the user gave it" : "the stored size");
            if (resizedByTheUser)
                window->resize(window->size() + QSize(150, 100));
            const QSize before = window->size();
            window->windowHandle()->setScreen(dense);
            ASSERT_TRUE(QTest::qWaitFor([&] { return button->font().pixelSize() == 22; }))
                << "the button's font at 192 dpi, now " << button->font().pixelSize();
            const int textHeight = Screen->TextHeight(*Form1->Font(), "0");
            const auto scaled = [&](int Value) { return MulDiv(Value, textHeight, 13); };
            EXPECT_EQ(button->geometry(), QRect(scaled(272), scaled(184), scaled(347) - scaled(272),
                                                scaled(209) - scaled(184)));
            // Grown just enough: the far edges of the button and Image1 plus the near margin.
            const QSize grown(std::max(before.width(), scaled(347) + scaled(8)),
                              std::max(before.height(), scaled(268) + scaled(8)));
            EXPECT_EQ(window->size(), grown);

            window->windowHandle()->setScreen(standard);
            ASSERT_TRUE(QTest::qWaitFor([&] { return button->font().pixelSize() == 11; }));
            EXPECT_EQ(button->geometry(), QRect(272, 184, 75, 25));
            EXPECT_EQ(window->size(), grown);
        }
        Click(window, button->geometry().center());
    });
    EXPECT_EQ(RunWinMain(WinMain, ""), 0);
    EXPECT_TRUE(FBoxes.Boxes.empty());
    EXPECT_EQ(TestSupport::ReadFileBytes(FFolder.Path() / "Image_Test01.bmp"),
              ExpectedResultFile());
}
