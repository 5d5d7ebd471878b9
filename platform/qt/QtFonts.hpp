#pragma once

#include <QFont>

struct TNativeFont;

// The font Qt draws for a font the stored forms name. See QtFonts.cpp for the face mapping.
QFont FontFor(const TNativeFont& Font);
