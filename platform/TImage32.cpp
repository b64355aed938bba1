/*
 * Turns a bitmap's colours into widget pixels, one exposed rectangle at a time. paintEvent splits
 * the exposed part into the bitmap's sheet and the band below it, and PaintArea picks a path for
 * each: averaging, wrapping the bitmap's own memory, or magnifying. The averaging and magnifying
 * paths fetch rows through ShownColours and fill FBuffer, which both areas share, so each is drawn
 * before the next is rendered.
 */
#include "TImage32.h"

#include "BlockAverage.h"

#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cstring>

TImage32::TImage32(QWidget* parent) : QWidget(parent) {}

void TImage32::SetScale(int scale)
{
    FScale = std::max(1, scale);
}

void TImage32::SetReduction(int divisor)
{
    FReduction = std::max(1, divisor);
}

int TImage32::ShownLength(int length) const
{
    // Rounds up when reduced, so a cut-off last block still gets a pixel: length 10 at divisor 4
    // shows as 3.
    return FReduction > 1 ? (length + FReduction - 1) / FReduction : length * FScale;
}

int TImage32::BitmapAt(int shown) const
{
    const int s = FReduction > 1 ? 1 : FScale;
    // Plain division rounds towards zero, which would put -1 on pixel 0; at scale 4 this gives -1
    // for -1 to -4, and -2 for -5.
    const int pixel = shown >= 0 ? shown / s : -((-shown + s - 1) / s);
    return pixel * FReduction;
}

void TImage32::Changed()
{
    const QSize area = Area();
    if (area.width() > 0 && area.height() > 0)
        resize(ShownLength(area.width()), ShownLength(PaintedHeight()));
    // Needed besides the resize, since new colours at an unchanged size would otherwise not be
    // repainted.
    update();
}

const uint32_t* TImage32::ShownColours(int x, int y, int count, uint32_t* scratch) const
{
    // Only the row is checked: inside the bitmap, x and count must fit its width. The result may
    // point into the bitmap itself, so callers just read it.
    if (y >= Shown().Height()) {
        std::fill_n(scratch, count, 0u);
        return scratch;
    }
    return Shown().ScanLine(y) + x;
}

void TImage32::DecorateArea(QImage& /*buffer*/, const QRect& /*area*/) const {}

void TImage32::PaintOver(QPainter& /*painter*/, const QRect& /*exposed*/) const {}

void TImage32::RenderArea(const QRect& area, QImage& buffer) const
{
    if (buffer.size() != area.size() || buffer.format() != QImage::Format_RGB32)
        buffer = QImage(area.size(), QImage::Format_RGB32);
    const int s = FScale;
    // At scale 3, an area from x = 4 to 10 needs bitmap pixels 1 to 3; the first and last are cut
    // to the area's edges, giving runs of 2, 3 and 2.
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

void TImage32::RenderReduced(const QRect& area, QImage& buffer) const
{
    if (buffer.size() != area.size() || buffer.format() != QImage::Format_RGB32)
        buffer = QImage(area.size(), QImage::Format_RGB32);
    const int d = FReduction;
    const int width = Area().width(), height = PaintedHeight();
    const int first = area.left() * d;
    // A width of 10 at divisor 4 leaves two columns for the third block. The clamp to 0 covers an
    // area wholly right of the bitmap, as a wider band can have.
    const int count = std::max(0, std::min(width, (area.right() + 1) * d) - first);
    FScratch.resize(static_cast<size_t>(count) * static_cast<size_t>(d));
    FSums.resize(static_cast<size_t>(area.width()));
    FRows.resize(static_cast<size_t>(d));
    const int blocks = std::min(area.width(), (count + d - 1) / d);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Cut at the painted height, not the bitmap's, so a block across the seam mixes bitmap and
        // band rows.
        const int top = y * d, bottom = std::min(height, top + d);
        // Each row gets its own slice of FScratch, as all of them must still hold when the block
        // is averaged.
        for (int row = top; row < bottom; ++row)
            FRows[static_cast<size_t>(row - top)] =
                ShownColours(first, row, count, FScratch.data() + static_cast<size_t>(row - top) * static_cast<size_t>(count));
        // Blocks past the bitmap's right edge (none in it) stay black.
        std::fill(FSums.begin(), FSums.end(), 0u);
        if (bottom > top && count > 0)
            BlockAverage::AverageBlocks(FRows.data(), bottom - top, count, d, FSums.data());
        auto* line = reinterpret_cast<uint32_t*>(buffer.scanLine(y - area.top()));
        for (int x = 0; x < area.width(); ++x)
            line[x] = ShownColour(x < blocks ? FSums[static_cast<size_t>(x)] : 0u);
    }
}

void TImage32::paintEvent(QPaintEvent* event)
{
    // The bitmap, and the band below it: two areas, each painted as far as it is exposed.
    const QSize laid = Area();
    const int width = ShownLength(laid.width()), height = ShownLength(laid.height());
    const QRect sheet = event->rect() & QRect(0, 0, width, height);
    // The height is a difference because rounding each part up could overrun the widget: 10 rows
    // and a band of 5 at divisor 4 show as 4 rows, 3 of them the sheet's, not 3 + 2.
    const QRect band =
        FBand.isEmpty() || laid.width() <= 0 || laid.height() <= 0
            ? QRect()
            : event->rect() & QRect(0, height, ShownLength(FBand.width()), ShownLength(PaintedHeight()) - height);
    if (sheet.isEmpty() && band.isEmpty())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    if (!sheet.isEmpty())
        PaintArea(painter, sheet, true);
    if (!band.isEmpty())
        PaintArea(painter, band, false);
    PaintOver(painter, sheet.united(band));
}

// The direct path skips DecorateArea, so a control that decorates at scale 1 must return true from
// AltersColours. Band and layout pixels have no such rows in the bitmap to wrap.
void TImage32::PaintArea(QPainter& painter, const QRect& exposed, bool inBitmap)
{
    if (FReduction > 1) {
        RenderReduced(exposed, FBuffer);
        DecorateArea(FBuffer, exposed);
        painter.drawImage(exposed.topLeft(), FBuffer);
    } else if (FScale == 1 && !AltersColours() && inBitmap && !LaidOut()) {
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
}
