#pragma once

// The viewer's application object: the one place where memory running out inside any handler
// of the event loop (a key, a menu item, a paint, a timer, a hand-off) ends that handler alone.
// The event is dropped, the window is told, and the viewer goes on with what it shows; without
// it the exception would end the program.

#include <QApplication>

#include <functional>

class TViewerApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override;

    // Told (from the event loop, once the failed handler has ended) that a handler ran out of
    // memory; set by the window while it lives.
    static inline std::function<void()> OnOutOfMemory;
};

// What the window says when memory ran out in the middle of something it was asked to do.
inline constexpr char MessageOutOfMemory[] =
    "Memory ran out, so that was not done; the sheet on show stays as it was";
