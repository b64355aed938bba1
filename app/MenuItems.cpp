/*
 * Finds or creates a menu bar's menus by object name and builds named actions, so callers can
 * share a menu whichever asks first.
 */
#include "MenuItems.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

QMenu* MenuOf(QMenuBar& bar, const QString& name, const QString& title)
{
    // A menu found here keeps its existing title.
    if (auto* menu = bar.findChild<QMenu*>(name, Qt::FindDirectChildrenOnly))
        return menu;
    auto* menu = new QMenu(title, &bar);
    menu->setObjectName(name);
    bar.addMenu(menu);
    return menu;
}

QAction* NewAction(QObject* parent, const QString& name, const QString& text, const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, parent);
    action->setObjectName(name);
    action->setShortcuts(keys);
    return action;
}
