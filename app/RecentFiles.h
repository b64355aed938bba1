#pragma once

// The list of recently opened tilesets: newest first, each path once, at most ten, kept in
// the user's settings in a group of its own beside the window's placement.

#include "app/AppIdentity.h"
#include "core/RecentList.h"

#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <vector>

namespace RecentFiles {

inline constexpr int Limit = RecentList::Limit;
// How many characters of an average width a path shows in the menu before it is cut.
inline constexpr int ShownCharacters = 60;

// The settings group, and the key of the settings it lives in.
using RecentList::Group;
using ::SettingsKey;

// list with path put first (moved there if it was already in it), cut to Limit.
QStringList Pushed(QStringList list, const QString& path);

// What was done to a list, by the path as the window holds it, and a list with changes done
// to it in order (RecentList::Replayed).
RecentList::TChange Change(RecentList::TChange::TKind kind, const QString& path = {});
QStringList Replayed(const QStringList& list, const std::vector<RecentList::TChange>& changes);

// The list held in the settings group's values; entries that are not paths are skipped.
QStringList FromGroup(const QVariantMap& group);
// The group's values for list: each entry by its place, 1 for the newest. A name that is not
// valid UTF-8 is kept escaped, so that it comes back the same and never stops the list from
// being stored.
QVariantMap ToGroup(const QStringList& list);
// The menu item of the entry at place (1 the newest): its mnemonic number, then the path as
// RecentList::MenuLabel shows it.
QString MenuText(int place, const QString& path);

} // namespace RecentFiles
