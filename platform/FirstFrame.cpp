#include "FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace {

// Takes the first paint of any widget, and quits once the event that painted it has finished:
// the repaint manager paints every dirty widget of the frame and flushes it within that one
// event, so a queued call runs after the flush.
class TFirstPaint : public QObject {
public:
    explicit TFirstPaint(QObject* parent) : QObject(parent) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->isWidgetType() && !FSeen) {
            FSeen = true;
            QMetaObject::invokeMethod(this, &TFirstPaint::Shown, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void Shown()
    {
        // A round trip to the display server: the frame's pixels have reached it.
        QGuiApplication::sync();
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        std::printf("first-frame %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    bool FSeen = false;
};

} // namespace

bool QuitsAfterFirstFrame()
{
    static const bool asked = [] {
        const char* value = std::getenv("TNX_QUIT_AFTER_FIRST_FRAME");
        return value && std::strcmp(value, "1") == 0;
    }();
    return asked;
}

void QuitAfterNextFrame()
{
    if (!QuitsAfterFirstFrame() || !qApp)
        return;
    qApp->installEventFilter(new TFirstPaint(qApp));
}
