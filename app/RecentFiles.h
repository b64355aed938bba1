#pragma once

// The list of recently opened tilesets: newest first, each path once, at most ten, kept in
// the user's settings in a group of its own beside the window's placement.

#include "app/AppIdentity.h"

#include <QString>
#include <QStringList>

namespace RecentFiles {

inline constexpr int Limit = 10;

// The settings group, and the key of the settings it lives in.
inline constexpr char Group[] = "RecentFiles";
using ::SettingsKey;

// list with path put first (moved there if it was already in it), cut to Limit.
QStringList Pushed(QStringList list, const QString& path);

// The stored list; empty when there is none. Entries that are not text are skipped.
QStringList Load();
// Stores list in place of the stored one; raises ERegistryException when it cannot.
void Store(const QStringList& list);

} // namespace RecentFiles
