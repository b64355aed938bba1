#pragma once

// Menu items the window's parts add to the menus they share: each part finds a menu of the
// bar by its object name, whichever part made it, and names its actions as the tests and the
// shortcuts find them.

#include <QKeySequence>
#include <QList>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;
class QObject;

// The menu of bar named name; made with title and added at the bar's end when there is none.
QMenu* MenuOf(QMenuBar& bar, const QString& name, const QString& title);

// An action named name, with its shortcuts.
QAction* NewAction(QObject* parent, const QString& name, const QString& text, const QList<QKeySequence>& keys = {});
