#pragma once

// Renders the window to a PNG file once it has been shown and has opened the file of its
// first argument, for machines without a display.

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

struct TScreenshotReport {
    QStringList Messages; // the texts of message boxes the open put up; each was closed
    bool Saved = false;
    QString Error;        // why the PNG was not written, when it was not
};

// Call right after window.show(). From the event loop, once the window's first-show open
// has run, grabs the window to path and calls finished. The PNG is written as the exporter
// writes its sheets: whole or not at all, replacing what lies at path (a link included, never
// the file a link points to). A message box the open leaves
// waiting is read and closed, so this never waits for a user.
void GrabWhenOpened(QWidget& window, const QString& path, std::function<void(const TScreenshotReport&)> finished);

// From now until the application object ends, reads each message box that comes up, hands
// its text to report and closes it: after the grab there is still the program's end, where
// a box would otherwise wait for a user that a headless run does not have.
void CloseMessageBoxesUnattended(std::function<void(const QString&)> report);
