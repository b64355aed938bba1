#pragma once

// The toolkit's file dialogs keep their last state (the folders visited, the view) in the
// user's $XDG_CONFIG_HOME/QtProject.conf: they read it when they are built and write it, under
// a lock file beside it, when they end. A pipe, a device or a folder put at either path would
// hold the window up there, and a logout's end with it. So both paths are looked at (never
// opened) before a dialog is built and before one ends; when either holds anything but a
// regular file, the toolkit's own settings are sent where nothing can be read or written for
// the rest of the run, and the dialogs forget their state instead.
void GuardDialogState();
