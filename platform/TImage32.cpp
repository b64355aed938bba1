#include "TImage32.h"

#include <QImage>
#include <QPaintEvent>
#include <QPainter>

TImage32::TImage32(QWidget* parent) : QWidget(parent) {}

void TImage32::Changed()
{
    if (FBitmap.Width() > 0 && FBitmap.Height() > 0)
        resize(FBitmap.Width(), FBitmap.Height());
    update();
}

void TImage32::paintEvent(QPaintEvent* event)
{
    const QRect exposed = event->rect() & QRect(0, 0, FBitmap.Width(), FBitmap.Height());
    if (exposed.isEmpty())
        return;
    // The exposed rows of the buffer as they lie in memory (bytes R, G, B, unused), wrapped
    // without a copy; never the whole sheet, whose height may pass what a pixmap can hold.
    const QImage rows(reinterpret_cast<const uchar*>(FBitmap.ScanLine(exposed.top())), FBitmap.Width(),
                      exposed.height(), static_cast<qsizetype>(FBitmap.Width()) * sizeof(uint32_t),
                      QImage::Format_RGBX8888);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(exposed.topLeft(), rows, QRect(exposed.left(), 0, exposed.width(), exposed.height()));
}
