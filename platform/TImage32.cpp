#include "TImage32.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

TImage32::TImage32(QWidget* parent) : QWidget(parent) {}

void TImage32::SetScale(int scale)
{
    FScale = std::max(1, scale);
}

void TImage32::Changed()
{
    if (Shown().Width() > 0 && Shown().Height() > 0)
        resize(Shown().Width() * FScale, Shown().Height() * FScale);
    update();
}

const uint32_t* TImage32::ShownColours(int x, int y, int /*count*/, uint32_t* /*scratch*/) const
{
    return Shown().ScanLine(y) + x;
}

void TImage32::DecorateArea(QImage& /*buffer*/, const QRect& /*area*/) const {}

void TImage32::PaintOver(QPainter& /*painter*/, const QRect& /*exposed*/) const {}

void TImage32::RenderArea(const QRect& area, QImage& buffer) const
{
    if (buffer.size() != area.size() || buffer.format() != QImage::Format_RGB32)
        buffer = QImage(area.size(), QImage::Format_RGB32);
    const int s = FScale;
    const int first = area.left() / s;
    const int count = area.right() / s - first + 1;
    FScratch.resize(static_cast<size_t>(count));
    const size_t rowBytes = static_cast<size_t>(area.width()) * sizeof(uint32_t);
    // One buffer row per bitmap row, copied down for the other rows of its scale.
    for (int y = area.top(); y <= area.bottom();) {
        const int sourceRow = y / s;
        const int lastRow = std::min(area.bottom(), sourceRow * s + s - 1);
        const uint32_t* colours = ShownColours(first, sourceRow, count, FScratch.data());
        auto* line = reinterpret_cast<uint32_t*>(buffer.scanLine(y - area.top()));
        uint32_t* out = line;
        int x = area.left();
        for (int i = 0; i < count; ++i) {
            const uint32_t shown = ShownColour(colours[i]);
            const int end = std::min(area.right(), (first + i) * s + s - 1);
            for (; x <= end; ++x)
                *out++ = shown;
        }
        for (int copy = y + 1; copy <= lastRow; ++copy)
            std::memcpy(buffer.scanLine(copy - area.top()), line, rowBytes);
        y = lastRow + 1;
    }
}

void TImage32::paintEvent(QPaintEvent* event)
{
    const QRect exposed =
        event->rect() & QRect(0, 0, Shown().Width() * FScale, Shown().Height() * FScale);
    if (exposed.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (FScale == 1 && !AltersColours()) {
        // The exposed part of the buffer as it lies in memory (bytes R, G, B, unused), wrapped
        // without a copy; never the whole sheet, whose height may pass what a pixmap can hold.
        // Drawn whole: Qt paints nothing for a source rectangle of a single pixel.
        const QImage part(reinterpret_cast<const uchar*>(Shown().ScanLine(exposed.top()) + exposed.left()),
                          exposed.width(), exposed.height(),
                          static_cast<qsizetype>(Shown().Width()) * sizeof(uint32_t), QImage::Format_RGBX8888);
        painter.drawImage(exposed.topLeft(), part);
    } else {
        RenderArea(exposed, FBuffer);
        DecorateArea(FBuffer, exposed);
        painter.drawImage(exposed.topLeft(), FBuffer);
    }
    PaintOver(painter, exposed);
}
