#pragma once

#include <QIcon>
#include <QImage>

struct TDeviceIndependentImage;
struct TIconImage;

// A deep copy, top row first. 8-bit images take their colour table (entries beyond it are
// black), 24-bit ones are blue-green-red, 32-bit ones blue-green-red-unused. EInvalidGraphic
// for an image that does not describe itself consistently, EOutOfMemory when Qt cannot
// allocate the copy.
QImage ImageFromDib(const TDeviceIndependentImage& Dib);
QIcon IconFromImage(const TIconImage& Icon);
