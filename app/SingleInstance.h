#pragma once

// One viewer per user. The first start owns a per-user mutex for its whole life and its
// window listens for hand-offs; a later start hands its first argument to that window and
// ends without showing anything.

#include "app/AppIdentity.h"
#include "platform/CopyData.h"
#include "platform/TInstanceMutex.h"

#include <QString>
#include <QStringList>

#include <memory>

// Null when this process holds no mutex (creation failed).
extern std::unique_ptr<TInstanceMutex> InstanceMutex;
// Filled only in a second instance, and kept until the send has returned.
extern TCopyDataStruct HandOffRecord;

// Returns in the first instance only. A second instance hands the first of arguments, when
// it names an existing file that is not a folder, made absolute, to the running window if
// there is one, waits until that window has handled it, and ends the process with 0.
// arguments are the program's, without its name and without toolkit options.
void CheckSingleInstance(const QStringList& arguments);

void CloseInstanceMutex();

// Where the window of this user listens; empty when no private folder can be had.
QString InstanceSocketPath();

// The path a received record names: its text up to the first zero unit, trimmed to the last
// '.' and at most three units after it.
QString HandOffPath(const TCopyDataStruct& record);
