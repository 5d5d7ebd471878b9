#pragma once

#include "DeviceIndependentImage.hpp"

class TStream;

// Writes the image as a BMP file in four whole writes: file header, info header, colour table,
// pixel array. Every header value follows from the image's size, depth and colour table.
void WriteBitmapFile(TStream& Stream, const TDeviceIndependentImage& Image);
