#include "StartPane.h"

#include "app/PlainText.h"

#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// How wide a recent file's button may grow, in characters of an average width.
constexpr int ShownCharacters = 80;

} // namespace

TStartPane::TStartPane(QWidget& pane, std::function<void(const QString&)> open)
    : QWidget(&pane), FOpen(std::move(open))
{
    setObjectName(QStringLiteral("StartPane1"));
    // Light text on the pane's black, whatever the style's palette.
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, QColor(220, 220, 220));
    colours.setColor(QPalette::ButtonText, QColor(140, 190, 255));
    setPalette(colours);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    auto* how = PlainLabel(new QLabel(this));
    how->setObjectName(QStringLiteral("StartHint1"));
    how->setText(QStringLiteral("No tileset is open.\n"
                                "Open one with File \u203A Open\u2026 (Ctrl+O), or drop a tileset file on this window."));
    layout->addWidget(how);
    FFiles = new QVBoxLayout;
    FFiles->setSpacing(0);
    layout->addLayout(FFiles);
    layout->addStretch();
}

void TStartPane::SetRecent(const QStringList& recent)
{
    FRecent = recent;
    // Gone once a tileset is on show: the buttons (each with its style sheet, dear to build)
    // are made only when the pane shows again, not while the first frame waits.
    FBuilt = !isHidden();
    if (FBuilt)
        Build();
}

void TStartPane::showEvent(QShowEvent* event)
{
    if (!FBuilt) {
        FBuilt = true;
        Build();
    }
    QWidget::showEvent(event);
}

void TStartPane::Build()
{
    const QStringList& recent = FRecent;
    while (QLayoutItem* item = FFiles->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!recent.isEmpty()) {
        auto* title = PlainLabel(new QLabel(QStringLiteral("Recent files:"), this));
        FFiles->addWidget(title);
    }
    for (const QString& path : recent) {
        // The name as it is, on one line; a long one cut in its middle, whole in its tip.
        auto* button = new QPushButton(PlainMenuText(ShownElided(path, fontMetrics(), fontMetrics().averageCharWidth() * ShownCharacters)), this);
        button->setToolTip(PlainToolTip(ShownLine(path)));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("text-align: left; padding: 2px 4px; color: rgb(140, 190, 255);"));
        connect(button, &QPushButton::clicked, this, [this, path] { FOpen(path); });
        FFiles->addWidget(button);
    }
    adjustSize();
}
