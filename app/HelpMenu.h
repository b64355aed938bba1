#pragma once

// The Help menu: every key and mouse gesture of the window in one list (shown by Keys and
// Mouse, and the same as the manual page's KEYS and MOUSE sections), and the About box.

#include <QString>

#include <vector>

class QMenu;
class QWidget;

struct THelpEntry {
    const char* Keys; // as the menus write them ("Ctrl+Shift+E"), or a gesture
    const char* What;
};

// The keys of the window, menu items and sheet keys alike.
const std::vector<THelpEntry>& KeyHelp();
// What the mouse does on the sheet.
const std::vector<THelpEntry>& MouseHelp();

// Adds the Help menu's items to menu: Keys and Mouse (F1), and About.
void AddHelpItems(QMenu& menu, QWidget& window);

// The Keys and Mouse box's text and the About box's text (plain text).
QString KeysAndMouseText();
QString AboutText();
