#pragma once

#include "SysUtils.hpp"

#include <gtest/gtest.h>

#include <string>

namespace TestSupport {

// The action must raise exactly the layer exception E (by its class name, so a base class
// does not pass for a derived one) with the fixed message.
template <typename E, typename Callable>
void ExpectRaises(Callable&& Action, const std::string& Message)
{
    try {
        Action();
        ADD_FAILURE() << "expected " << E(Message).ClassName() << " \"" << Message << "\"";
    } catch (const E& error) {
        EXPECT_STREQ(error.ClassName(), E(Message).ClassName());
        EXPECT_EQ(error.Message(), Message);
    }
}

} // namespace TestSupport
