/*
 * Lays out and paints the texts of the status bar. Each setter stores its text and runs Layout,
 * which a resize of the bar also triggers through the event filter. Layout measures what each
 * panel would need for its whole text, lets LayOutStatusBar divide the room, and then shortens the
 * notice and the readout to the widths they were given. The status label shortens its own text
 * each time it paints, so its text() stays whole. The whole strings are kept apart from what is
 * shown, so a wider bar can bring back what a narrow one cut.
 */
#include "StatusLine.h"

#include "app/PlainText.h"
#include "core/Readout.h"
#include "core/StatusLayout.h"

#include <QEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace {

// Shared by the status and notice labels, in pixels.
constexpr int Indent = 3;

// The width a label needs for text on one line.
int NeededWidth(const QLabel& label, const QString& text)
{
    // A negative indent, which QLabel has until one is set, counts as none. The indent is reserved
    // on both sides, and two spare pixels are added at the end: with an indent of 3 and no
    // margins, a text 100 wide needs 108.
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

void TStatusLabel::SetStatus(const QString& text)
{
    // One line, read as stored: a line break in a title would split the text into clipped
    // lines, and a bidirectional control would reorder the name.
    const QString shown = ShownLine(text);
    setText(shown);
    setToolTip(PlainToolTip(shown));
    update();
}

// Asks for the width of the whole text, not of the shortened one; Layout passes it on as the room
// the status text would like.
QSize TStatusLabel::sizeHint() const
{
    return {NeededWidth(*this, text()), QLabel::sizeHint().height()};
}

QString TStatusLabel::ShownText() const
{
    const QFontMetrics metrics = fontMetrics();
    // Takes off the same allowances that NeededWidth adds, so a label given its full sizeHint
    // width has room for the text unshortened: 108 less 6 and 2 is 100 again. Change the two
    // together.
    const int room = contentsRect().width() - 2 * std::max(indent(), 0) - 2 * margin() - 2;
    return QString::fromStdString(FitStatusText(text().toStdString(), room, [&metrics](std::string_view part) {
        return metrics.horizontalAdvance(QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
    }));
}

// Replaces QLabel's own painting, which would draw text() and clip it. The frame, alignment,
// palette and enabled state are therefore applied here by hand.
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

    // The panels are in no layout, so the bar's resize events are what tells this object to place
    // them again.
    bar.installEventFilter(this);
}

void TStatusLine::SetStatus(const QString& text)
{
    StatusPanel->SetStatus(text);
    Layout();
}

void TStatusLine::SetReadout(const QString& text)
{
    // Layout may have hidden the panel for want of room, so an unchanged text returns early only
    // if the panel's visibility matches it too. An empty text on a hidden panel needs nothing.
    if (text == FReadout && ReadoutPanel->isHidden() == text.isEmpty())
        return;
    FReadout = text;
    ReadoutPanel->setText(text);
    ReadoutPanel->setToolTip(PlainToolTip(text)); // the whole text, where the panel shortens it
    ReadoutPanel->setVisible(!text.isEmpty());
    Layout();
}

void TStatusLine::SetNotice(const QString& text)
{
    FNotice = text;
    NoticePanel->setToolTip(PlainToolTip(ShownLine(text)));
    NoticePanel->setVisible(!text.isEmpty());
    Layout();
}

void TStatusLine::Layout()
{
    const QSizeGrip* grip = FBar.findChild<QSizeGrip*>();
    const int height = FBar.height();
    // Only a visible size grip takes room from the panels.
    const int room = FBar.width() - (grip && grip->isVisible() ? grip->width() : 0);
    const bool readout = !FReadout.isEmpty();
    // The width of an empty text is the panel's margins alone; it is taken off again below to get
    // the room left for letters.
    const int noticeMargin = NeededWidth(*NoticePanel, QString());
    const QString notice = ShownLine(FNotice); // it names files
    // A width of 0 stands for a panel with nothing to show.
    const TStatusPlaces places = LayOutStatusBar(
        room, {StatusPanel->sizeHint().width(), readout ? NeededWidth(*ReadoutPanel, FReadout) : 0,
               notice.isEmpty() ? 0 : NeededWidth(*NoticePanel, notice), noticeMargin + 8});
    if (places.Notice.Width > 0) {
        NoticePanel->setText(NoticePanel->fontMetrics().elidedText(notice, Qt::ElideMiddle,
                                                                   std::max(0, places.Notice.Width - noticeMargin)));
        NoticePanel->setGeometry(places.Notice.X, 0, places.Notice.Width, height);
        NoticePanel->raise();
    }
    NoticePanel->setVisible(places.Notice.Width > 0);
    // The readout's leading pieces that fit whole: a number is never cut.
    const QFontMetrics metrics = ReadoutPanel->fontMetrics();
    const QString shown = QString::fromStdString(FitReadoutText(
        FReadout.toStdString(), places.Readout.Width - NeededWidth(*ReadoutPanel, QString()),
        [&metrics](std::string_view part) {
            return metrics.horizontalAdvance(QString::fromUtf8(part.data(), static_cast<qsizetype>(part.size())));
        }));
    // The panel gets the shortened text while FReadout keeps the whole one, from which the next
    // Layout starts afresh.
    ReadoutPanel->setText(shown);
    ReadoutPanel->setGeometry(places.Readout.X, 0, places.Readout.Width, height);
    ReadoutPanel->setVisible(readout && places.Readout.Width > 0 && !shown.isEmpty());
    // Alone, the designed text spans the whole bar, under the size grip too.
    const bool alone = places.Notice.Width == 0 && places.Readout.Width == 0;
    StatusPanel->setGeometry(0, 0, alone ? FBar.width() : places.Status.Width, height);
}

// The bar already has its new size when the resize event arrives, so Layout can read it here. The
// event is passed on, and the bar still handles it.
bool TStatusLine::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FBar && event->type() == QEvent::Resize)
        Layout();
    return QObject::eventFilter(watched, event);
}
