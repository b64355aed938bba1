#pragma once

// What names the viewer: the names every edition shares, and the Qt window's icon.

#include "core/AppIdentity.h"

// The icon's name among the Qt resources.
inline constexpr char IconResource[] = ":/icons/TileSetViewer.png";
