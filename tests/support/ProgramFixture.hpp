#pragma once

#include "Resources.hpp"
#include "Unit1.h"
#include "support/AllocMemWithFailures.hpp"
#include "support/AllocationProbe.hpp"
#include "support/GuiTestSupport.hpp"
#include "support/TempDirectory.hpp"

#include <gtest/gtest.h>

namespace TestSupport {

// The program run in-process: its embedded resources installed, a folder of its own for the file
// a click writes, and every error box answered. Whatever a test changed of the process (the
// resources, allocations set to fail) is put back afterwards, and Form1 is forgotten: it went
// with the application at the exit work. Base is ::testing::TestWithParam<Row> for a table.
template <class Base = ::testing::Test> class ProgramFixture : public Base
{
protected:
    void SetUp() override { InstallResources(ProgramResources()); }
    void TearDown() override
    {
        FailAllocations(0, 0);
        FailNextAllocationOfAtLeast(0);
        InstallResources(ProgramResources());
        Form1 = nullptr;
    }

    TempDirectory FFolder;
    ErrorBoxAnswerer FBoxes;
};

} // namespace TestSupport
