#pragma once

#include <gtest/gtest.h>

namespace TestSupport {

// Descriptors open in this process: equal before and after an operation when it closed what it
// opened.
int OpenDescriptorCount();

// Root ignores file modes, so a test about refused access proves nothing as root. Such a test
// calls this when IsPrivileged(): it runs the current test again in a copy of this binary under
// an unprivileged user (uid and gid 65534, no groups), and succeeds only if that run passed it.
bool IsPrivileged();
testing::AssertionResult RunCurrentTestUnprivileged();

} // namespace TestSupport
