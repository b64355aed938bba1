#include "StatusLine.h"

#include "app/PlainText.h"

#include <QEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

constexpr int Indent = 3;

// The width a label needs for text on one line.
int NeededWidth(const QLabel& label, const QString& text)
{
    const int margins = label.contentsMargins().left() + label.contentsMargins().right() +
                        2 * std::max(label.indent(), 0) + 2 * label.margin();
    return label.fontMetrics().horizontalAdvance(text) + margins + 2;
}

} // namespace

TStatusLabel::TStatusLabel(QWidget* parent) : QLabel(parent)
{
    PlainLabel(this);
    setIndent(Indent);
}

void TStatusLabel::SetStatus(const QString& text, const QString& fileName)
{
    FFileName = fileName;
    setText(text);
    setToolTip(PlainToolTip(text));
    update();
}

QSize TStatusLabel::sizeHint() const
{
    return {NeededWidth(*this, text()), QLabel::sizeHint().height()};
}

QString TStatusLabel::ShownText() const
{
    const QString whole = text();
    const QFontMetrics metrics = fontMetrics();
    const int room = contentsRect().width() - 2 * std::max(indent(), 0) - 2 * margin() - 2;
    if (metrics.horizontalAdvance(whole) <= room)
        return whole;
    // The name gives way first, in its middle, so that both its ends and every figure stay.
    const qsizetype at = FFileName.isEmpty() ? -1 : whole.indexOf(FFileName);
    if (at >= 0) {
        const QString before = whole.left(at);
        const QString after = whole.mid(at + FFileName.size());
        const int left = room - metrics.horizontalAdvance(before) - metrics.horizontalAdvance(after);
        if (left >= metrics.horizontalAdvance(QStringLiteral("\u2026 ")))
            return before + metrics.elidedText(FFileName, Qt::ElideMiddle, left) + after;
        const QString shortest = before + QStringLiteral("\u2026") + after;
        return metrics.elidedText(shortest, Qt::ElideRight, std::max(0, room));
    }
    return metrics.elidedText(whole, Qt::ElideRight, std::max(0, room));
}

void TStatusLabel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    drawFrame(&painter);
    QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    area.adjust(std::max(indent(), 0), 0, 0, 0);
    QStyleOption option;
    option.initFrom(this);
    style()->drawItemText(&painter, area, QStyle::visualAlignment(layoutDirection(), alignment()), option.palette,
                          isEnabled(), ShownText(), foregroundRole());
}

TStatusLine::TStatusLine(QStatusBar& bar) : QObject(&bar), FBar(bar)
{
    // Placed by Layout rather than by the bar's own layout, so that a long text never widens
    // the window; the status panel lies under the size grip.
    StatusPanel = new TStatusLabel(&bar);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    StatusPanel->lower();

    ReadoutPanel = PlainLabel(new QLabel(&bar));
    ReadoutPanel->setObjectName(QStringLiteral("ReadoutPanel"));
    ReadoutPanel->setFrameShape(QFrame::NoFrame);
    ReadoutPanel->setStyleSheet(QStringLiteral(
        "QLabel { border: none; border-left: 1px solid palette(dark); padding-left: 4px; margin-left: 4px; }"));
    ReadoutPanel->hide();

    NoticePanel = PlainLabel(new QLabel(&bar));
    NoticePanel->setObjectName(QStringLiteral("NoticePanel"));
    NoticePanel->setAutoFillBackground(true);
    NoticePanel->setFrameStyle(QFrame::StyledPanel);
    NoticePanel->setIndent(Indent);
    NoticePanel->hide();

    bar.installEventFilter(this);
}

void TStatusLine::SetStatus(const QString& text, const QString& fileName)
{
    StatusPanel->SetStatus(text, fileName);
    Layout();
}

void TStatusLine::SetReadout(const QString& text)
{
    if (text == ReadoutPanel->text() && ReadoutPanel->isHidden() == text.isEmpty())
        return;
    ReadoutPanel->setText(text);
    ReadoutPanel->setToolTip(PlainToolTip(text)); // the whole text, where the panel cuts it
    ReadoutPanel->setVisible(!text.isEmpty());
    Layout();
}

void TStatusLine::SetNotice(const QString& text)
{
    FNotice = text;
    NoticePanel->setToolTip(PlainToolTip(text));
    NoticePanel->setVisible(!text.isEmpty());
    Layout();
}

void TStatusLine::Layout()
{
    const QSizeGrip* grip = FBar.findChild<QSizeGrip*>();
    const int height = FBar.height();
    const int room = FBar.width() - (grip && grip->isVisible() ? grip->width() : 0);
    // The designed text first, at its whole width as far as the bar allows.
    const int status = std::min(room, StatusPanel->sizeHint().width());
    int left = room - status;
    // Then the notice at the right end, cut short in its middle to the room left.
    if (!FNotice.isEmpty()) {
        const int margin = NeededWidth(*NoticePanel, QString());
        const int width = std::min(left, NeededWidth(*NoticePanel, FNotice));
        NoticePanel->setText(NoticePanel->fontMetrics().elidedText(FNotice, Qt::ElideMiddle, std::max(0, width - margin)));
        NoticePanel->setGeometry(room - width, 0, width, height);
        NoticePanel->setVisible(width > margin);
        NoticePanel->raise();
        left -= width;
    }
    // The readout between them, cut where it must be.
    if (!ReadoutPanel->isHidden() || !ReadoutPanel->text().isEmpty()) {
        const int width = std::min(left, ReadoutPanel->sizeHint().width());
        ReadoutPanel->setGeometry(status, 0, std::max(0, width), height);
        ReadoutPanel->setVisible(!ReadoutPanel->text().isEmpty() && width > 0);
        left -= width;
    }
    // The designed text spans whatever the others leave; alone, the whole bar.
    const bool alone = NoticePanel->isHidden() && ReadoutPanel->isHidden();
    StatusPanel->setGeometry(0, 0, alone ? FBar.width() : status + left, height);
}

bool TStatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FBar && event->type() == QEvent::Resize)
        Layout();
    return QObject::eventFilter(watched, event);
}
