#pragma once

// The window system's indices of the system colours that stored forms name. A TColor carries one
// in its low byte, with the high bit set; a driver's SystemColor answers for each. Standard
// language only, so that a driver can name them without the layer's headers.
inline constexpr int SystemColorWindow = 5;
inline constexpr int SystemColorWindowText = 8;
inline constexpr int SystemColorBtnFace = 15;
inline constexpr int SystemColorBtnText = 18;
