#include "PlainText.h"

#include "app/AppIdentity.h"

#include <QLabel>
#include <QMessageBox>
#include <QTextDocument>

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
    if (text.isEmpty())
        return {};
    return Qt::convertFromPlainText(text, Qt::WhiteSpacePre);
}

QString PlainMenuText(const QString& text)
{
    QString shown;
    shown.reserve(text.size() + 4);
    for (const QChar c : text) {
        if (c == u'&')
            shown += QStringLiteral("&&");
        else if (c.unicode() < 0x20)
            shown += QChar(0x2400 + c.unicode()); // U+2400…U+241F: the control pictures
        else if (c.unicode() == 0x7F)
            shown += QChar(0x2421);
        else
            shown += c;
    }
    return shown;
}

void ShowBox(QMessageBox::Icon icon, const QString& text, QWidget* parent, const QString& detail)
{
    QMessageBox box(icon, QString::fromUtf8(ApplicationTitle), text, QMessageBox::Ok, parent);
    MakePlain(box); // the text names files and may carry a tileset's title
    if (!detail.isEmpty())
        box.setDetailedText(detail);
    box.exec();
}

void ShowErrorReport(const QString& text, QWidget* parent, const QString& detail)
{
    ShowBox(QMessageBox::Critical, text, parent, detail);
}
