#pragma once

// Waiting on a condition while the event loop runs, with a safety limit so that a fault fails
// a test instead of hanging it. Needs only Qt Core, so process and socket tests use it too.

#include <QCoreApplication>
#include <QElapsedTimer>

// Runs the event loop until done() or limitMs; true when done() held.
template <typename F>
bool WaitUntil(F done, int limitMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}
