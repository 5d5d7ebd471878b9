#pragma once

#include "NativeDriver.hpp"

#include <QIcon>
#include <QImage>

// A deep copy, top row first; EOutOfMemory when Qt cannot allocate it.
QImage ImageFromNative(const TNativeImage& Image);
QIcon IconFromNative(TNativeIconPixels Rgba);
