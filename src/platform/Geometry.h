#pragma once

namespace platform {

// Layout values are in twips; 15 twips are one pixel.
constexpr int TwipsPerPixel = 15;

// Rounds half to even.
int TwipsToPixels(int twips);
int PixelsToTwips(int pixels);

} // namespace platform
