#pragma once

// One viewer per user and graphical session. The first start owns a mutex for its whole life
// and listens for hand-offs from its first moments; a later start hands its first argument to
// that viewer and ends without showing anything, or, when the running viewer cannot take the
// file, says why and shows it in a window of its own.

#include "app/AppIdentity.h"
#include "core/HandOff.h"
#include "platform/CopyData.h"
#include "platform/TInstanceMutex.h"

#include <QString>
#include <QStringList>

#include <memory>

// Null when this process holds no mutex; in a process that gets past CheckSingleInstance,
// non-null only when it owns it.
extern std::unique_ptr<TInstanceMutex> InstanceMutex;
// Filled only in a second instance, and kept until the send has returned.
extern TCopyDataStruct HandOffRecord;

// The wait, DefaultHandOffWaitMs unless HandOffWaitVariable shortens it (core/HandOff.h).
int HandOffWaitMs();

// Returns in the first instance, and in a start that shows its file itself. A second instance
// hands the first of arguments, when it names an existing regular file, made absolute, to the
// running viewer, with the activation token its desktop gave it, waits until that viewer has
// handled it, and ends the process with 0; without arguments it ends with 0 at once. A first
// argument that names no regular file is told on standard error, as is a running viewer that
// ended before it opened the file, and the process ends with FileNotOpenedStatus. A name that
// cannot be made absolute (the current folder lies deeper than the system's path limit) is
// never handed over: the start shows it in a window of its own. arguments are the program's,
// without its name and without toolkit options.
void CheckSingleInstance(const QStringList& arguments);

void CloseInstanceMutex();

// Whether this process's window is to listen for hand-offs: not when it only shows a file a
// running viewer could not take.
bool ListensForHandOffs();

// Where the window of this session listens; empty when no private folder can be had.
QString InstanceSocketPath();

// The socket the first instance bound as early as it could, for its window to take over;
// -1 when there is none. Returns it once.
int TakeEarlyListener();

// The path a received record names: its text up to the first zero unit as it stands when
// that names an existing file, otherwise trimmed to the last '.' and at most three units
// after it.
QString HandOffPath(const TCopyDataStruct& record);
