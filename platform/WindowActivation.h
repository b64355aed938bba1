#pragma once

// Bringing a window forward the way the desktop allows it: a window may take the focus from
// another program only with the proof of a user's action that the desktop hands to a launch
// (an X11 startup id, a Wayland activation token). A launch that found the window already
// running passes that token on, so the window comes forward as a new one would.

#include <string>

class QWidget;

// Restores window from minimised, raises it and asks for the focus, with activationToken
// when it is not empty: on X11 a startup id (its launch feedback is ended too, and its
// "_TIME" stamp is the time of the user's action), on Wayland an activation token.
void BringForward(QWidget& window, const std::string& activationToken);
