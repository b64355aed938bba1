#pragma once

// The outer geometry of a top-level window: its client area plus the frame that the window
// manager puts round it. The frame is known only once the window is on screen in its normal
// state (before, its thickness counts as 0), so a size given earlier is made good then.

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include <functional>

// client → outer: the window's rectangle with its frame.
QRect OuterRect(const QWidget& window);

// The outer rectangle the window has in its normal state, or returns to when it is restored,
// whatever its state now (minimised, maximised or hidden). Exact for a maximised window that
// was normal before only once RememberNormalFrame has been called for it.
QRect NormalOuterRect(const QWidget& window);

// From now on keeps the frame the window has in its normal state, for NormalOuterRect.
void RememberNormalFrame(QWidget& window);

// outer → client: gives the window the outer size `size`, no larger than the desktop's
// available area. A side equal to the window's present outer side is left as it is. While
// the frame is unknown the client takes the whole size, and is shrunk by the frame once the
// frame shows in the normal state (madeGood runs then), unless the window was resized first.
void SetOuterSize(QWidget& window, QSize size, std::function<void()> madeGood = {});

// Places the window's outer top-left corner (its frame's) at position.
void MoveOuter(QWidget& window, QPoint position);

// Makes the window's normal outer rectangle one that can be seen and handled, by the rules of
// Placement::KeepOnScreen (core/Placement.h) over the free areas of the screens: grown to the
// smallest size, fitted to its screen unless placed (the position was set by the program),
// and moved onto the nearest screen when placed and its top cannot be reached. madeGood as
// for SetOuterSize.
void KeepOnScreen(QWidget& window, bool placed, std::function<void()> madeGood = {});
