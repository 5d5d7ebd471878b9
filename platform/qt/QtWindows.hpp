#pragma once

#include "NativeDriver.hpp"

#include <memory>

class QScreen;

// A form's top-level window: paints through the layer, reports close requests, activation and
// where the user put it, and holds the form's push buttons.
std::unique_ptr<TNativeForm> CreateQtForm(TNativeFormEvents& Events, const TNativeFormStart& Start);

// The screen under the middle of Frame (screen coordinates), or none.
QScreen* QtScreenAt(const TNativeRect& Frame);
// A screen's logical density, in whole dots per inch.
int QtPixelsPerInch(const QScreen& Screen);
