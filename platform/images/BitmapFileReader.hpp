#pragma once

#include "DeviceIndependentImage.hpp"

class TStream;

// Reads one BMP file from the stream's position. "Bitmap image is not valid" for a header this
// layer cannot represent, "Stream read error" when the stream ends before the bytes it needs.
TDeviceIndependentImage ReadBitmapFile(TStream& Stream);
