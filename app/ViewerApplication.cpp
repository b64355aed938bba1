#include "ViewerApplication.h"

#include <QMetaObject>

#include <new>

bool TViewerApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        // Queued: the telling needs memory of its own, which the failed handler has given back
        // by the time the loop runs it. Several failures at once are told once.
        static bool pending = false;
        if (OnOutOfMemory && !pending) {
            pending = true;
            QMetaObject::invokeMethod(
                qApp,
                [] {
                    try {
                        if (OnOutOfMemory)
                            OnOutOfMemory();
                    } catch (const std::bad_alloc&) {
                        // still none to be had: not told, rather than told in a loop
                    }
                    pending = false;
                },
                Qt::QueuedConnection);
        }
        return false;
    }
}
