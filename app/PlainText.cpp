/*
 * Converts text into forms that widgets and the terminal show literally, and puts up message boxes
 * with it. Most functions go through ShownLine, which passes the text's native bytes to
 * ShownOnOneLine; ShowBox uses ShownLines and MakePlain together.
 */
#include "PlainText.h"

#include "app/AppIdentity.h"
#include "core/ShownText.h"
#include "platform/NativePath.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMessageBox>
#include <QStringList>
#include <QTextDocument>

QString ShownLine(const QString& text)
{
    return ShownLine(NativeFromPath(text.toStdU16String()));
}

QString ShownLine(std::string_view bytes)
{
    return QString::fromStdString(ShownOnOneLine(bytes));
}

QString ShownLines(const QString& text)
{
    // Split first, because ShownLine works on one line and would not keep the line feeds.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString& line : lines)
        line = ShownLine(line);
    return lines.join(QLatin1Char('\n'));
}

QString ShownElided(const QString& text, const QFontMetrics& metrics, int width)
{
    // Converted before measuring, since the visible forms can be wider than the characters they
    // replace.
    return metrics.elidedText(ShownLine(text), Qt::ElideMiddle, width);
}

QByteArray TerminalLine(const QString& text)
{
    return QByteArray::fromStdString(EscapedForTerminal(NativeFromPath(text.toStdU16String())));
}

QLabel* PlainLabel(QLabel* label)
{
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setOpenExternalLinks(false);
    return label;
}

void MakePlain(QMessageBox& box)
{
    box.setTextFormat(Qt::PlainText);
}

QString PlainToolTip(const QString& text)
{
    // An empty text must stay empty to mean no tooltip; converted, it would become markup that is
    // not empty.
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString PlainMenuText(const QString& text)
{
    return ShownLine(text).replace(QLatin1Char('&'), QStringLiteral("&&"));
}

void ShowBox(QMessageBox::Icon icon, const QString& text, QWidget* parent, const QString& detail)
{
    // The text names files and may carry a tileset's title.
    QMessageBox box(icon, QString::fromUtf8(ApplicationTitle), ShownLines(text), QMessageBox::Ok, parent);
    MakePlain(box);
    // Setting a detailed text adds a button to the box, so it is left unset when there is none.
    if (!detail.isEmpty())
        box.setDetailedText(ShownLines(detail));
    box.exec();
}

void ShowErrorReport(const QString& text, QWidget* parent, const QString& detail)
{
    ShowBox(QMessageBox::Critical, text, parent, detail);
}
