#include "PalettePanel.h"

#include "core/Readout.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int Margin = 4;

QColor ColourOf(const HackTileset::TPaletteEntry& entry)
{
    return QColor(entry.Red, entry.Green, entry.Blue);
}

} // namespace

TPalettePanel::TPalettePanel(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PalettePanel"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TPalettePanel::SetPalette(const std::array<HackTileset::TPaletteEntry, 256>& palette)
{
    FPalette = palette;
    update();
}

void TPalettePanel::SetHighlight(int index)
{
    FHighlight = index;
    update();
}

void TPalettePanel::SetMarked(const std::array<bool, 256>& marked)
{
    FMarked = marked;
    update();
}

QSize TPalettePanel::sizeHint() const
{
    return {2 * Margin + Columns * Swatch + 1, 2 * Margin + Columns * Swatch + 1};
}

QRect TPalettePanel::SwatchRect(int index) const
{
    return {Margin + index % Columns * Swatch + 1, Margin + index / Columns * Swatch + 1, Swatch - 1, Swatch - 1};
}

int TPalettePanel::IndexAt(QPoint pos) const
{
    const int x = pos.x() - Margin, y = pos.y() - Margin;
    if (x < 0 || y < 0 || x >= Columns * Swatch || y >= Columns * Swatch)
        return -1;
    const int index = y / Swatch * Columns + x / Swatch;
    return SwatchRect(index).contains(pos) ? index : -1;
}

QString TPalettePanel::Describe(int index) const
{
    const auto& e = FPalette[static_cast<size_t>(index)];
    return QStringLiteral("Index %1  \u00B7  #%2").arg(index).arg(QString::fromStdString(HexText(uint32_t(e.Red) << 16 | e.Green << 8 | e.Blue, 6)));
}

bool TPalettePanel::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = IndexAt(help->pos());
        if (index < 0)
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), Describe(index), this, SwatchRect(index));
        return true;
    }
    return QWidget::event(event);
}

void TPalettePanel::mousePressEvent(QMouseEvent* event)
{
    const int index = IndexAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && index >= 0)
        emit IndexClicked(index);
}

void TPalettePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    painter.fillRect(QRect(Margin, Margin, Columns * Swatch + 1, Columns * Swatch + 1), Qt::black);
    for (int index = 0; index < 256; ++index) {
        const QRect swatch = SwatchRect(index);
        const QColor colour = ColourOf(FPalette[static_cast<size_t>(index)]);
        painter.fillRect(swatch, colour);
        if (FMarked[static_cast<size_t>(index)]) {
            // A small square in the middle, black round white: seen on any colour.
            const QRect mark(swatch.center() - QPoint(2, 2), QSize(5, 5));
            painter.fillRect(mark, Qt::black);
            painter.fillRect(mark.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    if (FHighlight >= 0) {
        const QRect swatch = SwatchRect(FHighlight);
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(swatch.adjusted(-1, -1, 0, 0));
    }
}
