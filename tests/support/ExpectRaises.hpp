#pragma once

#include "SysUtils.hpp"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// The action must raise exactly the layer exception E (by its class name, so a base class
// does not pass for a derived one) with the fixed message.
template <typename E, typename Action>
void ExpectRaises(Action&& action, const std::string& message)
{
    try {
        action();
        ADD_FAILURE() << "expected " << E(message).ClassName() << " \"" << message << "\"";
    } catch (const E& error) {
        EXPECT_STREQ(error.ClassName(), E(message).ClassName());
        EXPECT_EQ(error.Message(), message);
    }
}

} // namespace TestSupport
