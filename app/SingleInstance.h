#pragma once

// One viewer per user. The first start owns a per-user mutex for its whole life and its
// window listens for hand-offs; a later start hands its first argument to that window and
// ends without showing anything.

#include "app/CopyData.h"
#include "platform/TInstanceMutex.h"

#include <QString>
#include <QStringList>

#include <memory>

// The window a second start looks for.
inline constexpr char WindowClassName[] = "TForm58";
inline constexpr char ApplicationTitle[] = "Tarnix TileSet Viewer";
inline constexpr char InstanceMutexName[] = "TarnixTileSetViewver";

// Null when this process holds no mutex (creation failed).
extern std::unique_ptr<TInstanceMutex> InstanceMutex;
// Filled only in a second instance, and kept until the send has returned.
extern TCopyDataStruct HandOffRecord;

// Returns in the first instance only; a second instance hands off arguments' first entry
// (made absolute) to the running window, if there is one, and ends the process with 0.
// arguments are the program's, without the program name and toolkit options.
void CheckSingleInstance(const QStringList& arguments);

void CloseInstanceMutex();

// Whether this process owns the mutex, and so may replace a socket left by a crashed viewer.
bool OwnsInstanceMutex();

// Where the window of this user listens; empty when no private folder can be had.
QString InstanceSocketPath();

// The path a received record names: its text up to the first zero unit, trimmed to the last
// '.' and at most three units after it.
QString HandOffPath(const TCopyDataStruct& record);
