#include "Zoom.h"

#include <algorithm>
#include <cmath>

namespace Zoom {

int Clamped(int zoom)
{
    return std::clamp(zoom, Min, Max);
}

int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent)
{
    for (int zoom = Max; zoom > Min; --zoom) {
        const bool bar = static_cast<long long>(sheetHeight) * zoom > frameHeight;
        if (sheetWidth * zoom <= frameWidth - (bar ? barExtent : 0))
            return zoom;
    }
    return Min;
}

int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom)
{
    const int centred = frameWidth / 2 - imageWidth / 2;
    if (zoom <= 1)
        return centred;
    return std::max(0, std::min(centred, viewportWidth - imageWidth));
}

TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, int oldZoom, int newZoom, TPoint imageAfter)
{
    const double x = (onImage.X + 0.5) / oldZoom;
    const double y = (onImage.Y + 0.5) / oldZoom;
    return {imageAfter.X + static_cast<int>(std::floor(x * newZoom)) - anchor.X,
            imageAfter.Y + static_cast<int>(std::floor(y * newZoom)) - anchor.Y};
}

} // namespace Zoom
