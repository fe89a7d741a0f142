/*
 * Converts between layout twips and screen pixels, fifteen twips to a pixel.
 */
#include "platform/Geometry.h"

#include <cmath>

namespace platform {

int TwipsToPixels(int twips)
{
    // Rounds to the nearest pixel, so 22 twips (1.47 pixels) gives 1.
    return int(std::nearbyint(double(twips) / TwipsPerPixel));
}

int PixelsToTwips(int pixels)
{
    // Exact, so a pixel count comes back unchanged from TwipsToPixels.
    return pixels * TwipsPerPixel;
}

} // namespace platform
