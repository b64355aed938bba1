#pragma once

// Text that came from a file, a path or the settings reaches widgets only through these, so
// that no markup in it is ever interpreted: a title such as <img src="..."> would otherwise
// make a label read that file, and a name with '&' would lose it to a menu mnemonic.

#include <QMessageBox>
#include <QString>

class QLabel;

// A label that shows its text exactly as set.
QLabel* PlainLabel(QLabel* label);
// A message box that shows its text and detail exactly as set.
void MakePlain(QMessageBox& box);
// A tooltip that shows text as it is, blanks kept (Qt would take markup in it for rich text).
QString PlainToolTip(const QString& text);
// A menu item's text showing text as it is: '&' is doubled and control characters, which a
// menu would take for a shortcut column or a line break, are shown as their visible symbols.
QString PlainMenuText(const QString& text);

// A modal box captioned with the application's title, showing text as it is, with one OK
// button; and the report of an error that ended an action (the same with the error icon).
// detail, when given, is the box's detailed text (plain): which file, and the system's reason.
void ShowBox(QMessageBox::Icon icon, const QString& text, QWidget* parent = nullptr, const QString& detail = {});
void ShowErrorReport(const QString& text, QWidget* parent = nullptr, const QString& detail = {});
