#include "QtDriver.hpp"

#include <gtest/gtest.h>
#include <iterator>
#include <memory>

namespace {

// Qt comes up once for the whole run and only when tests run, so that listing the tests needs
// no window system.
class QtEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { FSession = std::make_unique<TQtSession>(FArgc, FArgv); }
    void TearDown() override { FSession.reset(); }

private:
    // Toolkit options on the session's command line, as a user might type them after the
    // program's name; the session must keep every one of them from Qt (gui/test_application.cpp).
    static constexpr const char* FArgv[] = {
        "gui_tests",        "-platform",   "minimal", "-reverse", "-qwindowtitle", "X",
        "-qwindowgeometry", "300x200+0+0", "-style",  "windows",  nullptr};
    static constexpr int FArgc = static_cast<int>(std::size(FArgv)) - 1;
    std::unique_ptr<TQtSession> FSession;
};

} // namespace

int main(int Argc, char** Argv)
{
    ::testing::InitGoogleTest(&Argc, Argv);
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);
    return RUN_ALL_TESTS();
}
