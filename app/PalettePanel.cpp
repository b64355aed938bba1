/*
 * Draws the palette as a grid of swatches and turns mouse and key input into index clicks,
 * clipboard copies and tooltips. The setters store palette, marks, highlight and pixel counts
 * independently and schedule a repaint; paintEvent then draws from that state. Drawing and hit
 * testing both go through Grid, so they agree at any panel size. A click changes the current index
 * and emits IndexClicked but leaves the highlight alone: whoever receives the signal has to call
 * SetHighlight.
 */
#include "PalettePanel.h"

#include <algorithm>

#include "core/PaletteView.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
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
    // Lets the panel take focus by Tab and by click; without focus the key handling below gets no
    // events.
    setFocusPolicy(Qt::StrongFocus);
}

// The index is not checked here, so callers must pass 0 to 255.
QString TPalettePanel::ColourValue(int index) const
{
    const auto& e = FPalette[static_cast<size_t>(index)];
    return QString::fromStdString(PaletteView::ColourValue(e.Red, e.Green, e.Blue));
}

void TPalettePanel::CopyValue(int index) const
{
    // An index outside the palette leaves the clipboard as it was.
    if (index >= 0 && index < 256)
        QGuiApplication::clipboard()->setText(ColourValue(index));
}

void TPalettePanel::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        CopyValue(FCurrent);
        return;
    }
    // Arrows stop at the edges instead of wrapping. With 16 columns, Right on 31 stays there
    // because 31 % 16 is 15, and Down on 250 stays because 266 is past the end.
    int next = FCurrent;
    switch (event->key()) {
    case Qt::Key_Left:
        next = FCurrent % Columns > 0 ? FCurrent - 1 : FCurrent;
        break;
    case Qt::Key_Right:
        next = FCurrent % Columns < Columns - 1 ? FCurrent + 1 : FCurrent;
        break;
    case Qt::Key_Up:
        next = FCurrent >= Columns ? FCurrent - Columns : FCurrent;
        break;
    case Qt::Key_Down:
        next = FCurrent + Columns < 256 ? FCurrent + Columns : FCurrent;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit IndexClicked(FCurrent);
        return;
    default:
        // Keys not used here go to the base class, which ignores them so that a parent widget can
        // have them.
        QWidget::keyPressEvent(event);
        return;
    }
    FCurrent = next;
    update();
}

void TPalettePanel::contextMenuEvent(QContextMenuEvent* event)
{
    const int index = IndexAt(event->pos());
    if (index < 0)
        return;
    QMenu menu(this);
    // The index is captured by value, so the colour copied is the one clicked, wherever the
    // pointer is by then.
    menu.addAction(QStringLiteral("&Copy Colour Value (%1)").arg(ColourValue(index)), this, [this, index] { CopyValue(index); });
    menu.exec(event->globalPos());
}

void TPalettePanel::SetPalette(const std::array<HackTileset::TPaletteEntry, 256>& palette)
{
    FPalette = palette;
    update();
}

void TPalettePanel::SetHighlight(int index)
{
    // Any negative value means no frame; otherwise the index must be below 256, as paintEvent uses
    // it unchecked.
    FHighlight = index;
    update();
}

void TPalettePanel::SetMarked(const std::array<bool, 256>& marked)
{
    FMarked = marked;
    update();
}

void TPalettePanel::SetPixelCounts(const std::array<uint64_t, 256>& pixels)
{
    FPixels = pixels;
    // Tells a counted zero from no count at all; without it, every colour would look unused before
    // the first count.
    FCounted = true;
    update();
}

void TPalettePanel::ClearPixelCounts()
{
    FPixels = {};
    FCounted = false;
    update();
}

QSize TPalettePanel::sizeHint() const
{
    // With 16 columns each side is 8 + 256 + 1 = 265 pixels.
    return {2 * Margin + Columns * Swatch + 1, 2 * Margin + Columns * Swatch + 1};
}

PaletteView::TSwatchGrid TPalettePanel::Grid() const
{
    // Computed from the current size on each call, so there is no stored layout to refresh after a
    // resize.
    return PaletteView::TSwatchGrid::For(width(), height(), Margin, Swatch);
}

int TPalettePanel::Side() const
{
    return Grid().Side;
}

QRect TPalettePanel::SwatchRect(int index) const
{
    const TRect swatch = Grid().Swatch(index);
    return {swatch.Left, swatch.Top, swatch.Width, swatch.Height};
}

int TPalettePanel::IndexAt(QPoint pos) const
{
    return Grid().IndexAt({pos.x(), pos.y()});
}

QString TPalettePanel::Describe(int index) const
{
    const auto& e = FPalette[static_cast<size_t>(index)];
    return QString::fromStdString(PaletteView::SwatchText(index, e.Red, e.Green, e.Blue, FCounted, Pixels(index)));
}

bool TPalettePanel::event(QEvent* event)
{
    // Ctrl+C here copies the colour's value, not the window's tile.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Copy)) {
        // Accepting the override makes Qt deliver the keys as an ordinary key press, which
        // keyPressEvent answers by copying.
        event->accept();
        return true;
    }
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
    if (event->button() == Qt::LeftButton && index >= 0) {
        // The keys carry on from the colour last clicked.
        FCurrent = index;
        emit IndexClicked(index);
    }
}

void TPalettePanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    // The swatches are painted over this black square, and what they leave uncovered stays black.
    painter.fillRect(QRect(Margin, Margin, Grid().Extent(), Grid().Extent()), Qt::black);
    for (int index = 0; index < 256; ++index) {
        const QRect swatch = SwatchRect(index);
        const QColor colour = ColourOf(FPalette[static_cast<size_t>(index)]);
        painter.fillRect(swatch, colour);
        if (Unused(index)) {
            // A small cross, white round black: seen on any colour, the colour still seen round it.
            const QPoint centre = swatch.center();
            // A fifth of the swatch, but at least 2: a width of 15 gives 3, a width of 9 gives 2.
            const int arm = std::max(2, swatch.width() / 5);
            const QLine lines[] = {{centre - QPoint(arm, arm), centre + QPoint(arm, arm)},
                                   {centre + QPoint(-arm, arm), centre + QPoint(arm, -arm)}};
            painter.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::SquareCap));
            painter.drawLines(lines, 2);
            painter.setPen(QPen(Qt::black, 1));
            painter.drawLines(lines, 2);
        }
        if (FMarked[static_cast<size_t>(index)]) {
            // A small square in the middle, black round white: seen on any colour.
            const QRect mark(swatch.center() - QPoint(2, 2), QSize(5, 5));
            painter.fillRect(mark, Qt::black);
            painter.fillRect(mark.adjusted(1, 1, -1, -1), Qt::white);
        }
    }
    // Both frames reach outside their swatch, so they are drawn after the loop; inside it, later
    // neighbours would paint over them.
    if (hasFocus()) {
        // Where the keys act: a dotted frame round the colour.
        QPen dotted(palette().color(QPalette::Highlight), 1, Qt::DotLine);
        painter.setPen(dotted);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(SwatchRect(FCurrent).adjusted(-2, -2, 1, 1));
    }
    if (FHighlight >= 0) {
        const QRect swatch = SwatchRect(FHighlight);
        // White inside the swatch's edge and black just outside it, so that one of them stands out
        // against any colour.
        painter.setPen(QPen(Qt::white, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::black, 1));
        painter.drawRect(swatch.adjusted(-1, -1, 0, 0));
    }
}
