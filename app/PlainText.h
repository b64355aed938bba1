#pragma once

// Text that came from a file, a path or the settings reaches widgets only through these, so
// that no markup in it is ever interpreted: a title such as <img src="..."> would otherwise
// make a label read that file, and a name with '&' would lose it to a menu mnemonic. Where it
// is shown, the characters that would act instead of show (a line break, a bidirectional
// control that makes "x\u202Egpj.tnx" read as ending in ".jpg") are made visible by the one
// rule of core/ShownText.

#include <QByteArray>
#include <QMessageBox>
#include <QString>

#include <string_view>

class QFontMetrics;
class QLabel;

// text as one line of a widget shows it (ShownOnOneLine): a name or a title, a notice. A name
// that is not valid UTF-8, as the viewer carries it, shows its bytes.
QString ShownLine(const QString& text);
QString ShownLine(std::string_view bytes);
// text shown line by line, its line feeds kept: a message box.
QString ShownLines(const QString& text);
// A name on one line cut in its middle to at most width pixels as metrics measures them.
QString ShownElided(const QString& text, const QFontMetrics& metrics, int width);
// text for one line of a terminal, escaped (EscapedForTerminal), in UTF-8.
QByteArray TerminalLine(const QString& text);

// A label that shows its text exactly as set.
QLabel* PlainLabel(QLabel* label);
// A message box that shows its text and detail exactly as set.
void MakePlain(QMessageBox& box);
// A tooltip that shows text as it is, blanks kept (Qt would take markup in it for rich text).
QString PlainToolTip(const QString& text);
// A menu item's or a button's text showing text on one line: '&' is doubled, and the
// characters that act are shown as ShownLine shows them.
QString PlainMenuText(const QString& text);

// A modal box captioned with the application's title, showing text as it is (ShownLines),
// with one OK button; and the report of an error that ended an action (the same with the error icon).
// detail, when given, is the box's detailed text (plain): which file, and the system's reason.
void ShowBox(QMessageBox::Icon icon, const QString& text, QWidget* parent = nullptr, const QString& detail = {});
void ShowErrorReport(const QString& text, QWidget* parent = nullptr, const QString& detail = {});
