#pragma once

#include "NativeDriver.hpp"

#include <memory>

// A form's top-level window: paints through the layer, reports close requests, activation and
// where the user put it, and holds the form's push buttons.
std::unique_ptr<TNativeForm> CreateQtForm(TNativeFormEvents& Events, const TNativeFormStart& Start);
