#pragma once

// The zoom factor of the sheet, where the zoomed sheet lies in its pane and where the pane
// scrolls to when the factor changes: arithmetic only, so that every front-end zooms alike.

#include "core/Geometry.h"

namespace Zoom {

inline constexpr int Min = 1;
inline constexpr int Max = 8;

int Clamped(int zoom);

// The largest factor whose sheet (sheetWidth × sheetHeight at factor 1) fits the width of
// a frame of frameWidth × frameHeight, leaving room for a vertical scroll bar of barExtent
// whenever the sheet at that factor is taller than the frame; at least Min.
int FitWidth(int frameWidth, int frameHeight, int sheetWidth, int sheetHeight, int barExtent);

// The image's left in its frame. At factor 1 the frame's width div 2 − the image's width
// div 2 (negative for a frame narrower than the image); above it the same centring, but kept
// inside the viewport when the image fits and at 0 when it does not, so that every column of
// a zoomed sheet can be scrolled to.
int ImageLeft(int frameWidth, int viewportWidth, int imageWidth, int zoom);

// The scroll values (horizontal, vertical) that keep the sheet pixel under anchor where it is
// when the factor goes from oldZoom to newZoom (both at least 1):
// - anchor: the point the zoom is about, in the viewport (the pane's visible part);
// - onImage: that point on the image before the zoom, in the image's own pixels at oldZoom
//   (anchor + the scroll values − the image's place in the scrolled content);
// - imageAfter: the image's top-left in the scrolled content after the zoom (its left from
//   ImageLeft).
// The sheet position is taken at the middle of its pixel, so that zooming in and out again
// comes back to the same pixel. The values are not clamped: the caller's scroll bars bring
// them into their ranges.
TPoint ScrollAboutAnchor(TPoint anchor, TPoint onImage, int oldZoom, int newZoom, TPoint imageAfter);

} // namespace Zoom
