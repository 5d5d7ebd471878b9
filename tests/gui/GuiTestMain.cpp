#include "QtDriver.hpp"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt comes up once for the whole run and only when tests run, so that listing the tests needs
// no window system.
class TQtEnvironment final : public ::testing::Environment
{
public:
    void SetUp() override { FSession = std::make_unique<TQtSession>(FArgc, FArgv); }
    void TearDown() override { FSession.reset(); }

private:
    int FArgc = 1;
    char FName[10] = "gui_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<TQtSession> FSession;
};

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TQtEnvironment);
    return RUN_ALL_TESTS();
}
