// Many clicks in one session: the program must neither grow nor drift. Each click is a Space key
// delivered to the window, which the focused Button1 turns into a click, as a person's would be.

#include "BitmapImage.hpp"
#include "Forms.hpp"
#include "Startup.hpp"
#include "Unit1.h"
#include "Windows.hpp"
#include "support/Bytes.hpp"
#include "support/GuiTestSupport.hpp"
#include "support/ProgramFixture.hpp"

#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

// AddressSanitizer keeps freed blocks in quarantine and runs the handler several times slower,
// so its build makes fewer clicks and leaves leaks to LeakSanitizer, which checks at exit; the
// handle counts are compared in both builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr int Clicks = 1000;
constexpr bool MeasuresResidentMemory = false;
#else
constexpr int Clicks = 10000;
constexpr bool MeasuresResidentMemory = true;
#endif
// By then every cache the window system and the fonts fill on first use is full.
constexpr int SettlingClicks = 100;
constexpr long ResidentGrowthLimit = 1024 * 1024;

using TestSupport::Bytes;

Bytes ReadResult()
{
    return TestSupport::ReadFileBytes("Image_Test01.bmp");
}

long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

struct Footprint
{
    long Resident = 0;
    std::size_t Palettes = 0;
    std::size_t Images = 0;
    std::size_t Controls = 0;
};

Footprint Measure()
{
    return {ResidentBytes(), Diagnostics::LivePaletteCount(), Diagnostics::LiveBitmapImageCount(),
            Diagnostics::LiveControlCount()};
}

using RepeatedUseTest = TestSupport::ProgramFixture<>;

} // namespace

TEST_F(RepeatedUseTest, ManyClicksKeepMemoryAndHandlesFlatAndTheFileTheSame)
{
    PostToLoop([this] {
        QWidget* window = FindWindow("Form1");
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        QPushButton* button = FindButton(window, "Button1");
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(button->hasFocus());

        int handled = 0;
        const TNotifyEvent handler = Form1->Button1->OnClick;
        Form1->Button1->OnClick = [&](TObject* Sender) {
            ++handled;
            handler(Sender);
        };

        Bytes first;
        Footprint settled;
        const auto start = std::chrono::steady_clock::now();
        for (int click = 1; click <= Clicks; ++click) {
            PressKey(window, Qt::Key_Space);
            if (click == 1)
                first = ReadResult();
            if (click == SettlingClicks)
                settled = Measure();
        }
        const auto seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const Footprint last = Measure();

        EXPECT_EQ(handled, Clicks);
        EXPECT_TRUE(FBoxes.Boxes.empty());
        EXPECT_EQ(first.size(), 11078u);
        EXPECT_EQ(ReadResult(), first);
        EXPECT_EQ(last.Palettes, settled.Palettes);
        EXPECT_EQ(last.Images, settled.Images);
        EXPECT_EQ(last.Controls, settled.Controls);
        if (MeasuresResidentMemory) {
            EXPECT_LT(last.Resident - settled.Resident, ResidentGrowthLimit)
                << "resident memory grew from " << settled.Resident << " to " << last.Resident
                << " bytes between click " << SettlingClicks << " and click " << Clicks;
        }
        RecordProperty("Clicks", Clicks);
        RecordProperty("ResidentGrowthBytes", std::to_string(last.Resident - settled.Resident));
        RecordProperty("ClicksPerSecond", std::to_string(Clicks / seconds));
    });
    EXPECT_EQ(RunWinMain(WinMain, ""), 0);
}
