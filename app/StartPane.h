#pragma once

// TStartPane: what the pane shows before the first tileset: how to open one, and the recent
// files, each a click away. It lies over the pane's top-left corner and goes once a tileset
// is on show.

#include <QStringList>
#include <QWidget>

#include <functional>

class QVBoxLayout;

class TStartPane : public QWidget {
    Q_OBJECT

public:
    // open: what a click on a recent file does with its path.
    TStartPane(QWidget& pane, std::function<void(const QString&)> open);

    // The recent files, newest first.
    void SetRecent(const QStringList& recent);
    const QStringList& Recent() const { return FRecent; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Build();

    std::function<void(const QString&)> FOpen;
    QVBoxLayout* FFiles;
    QStringList FRecent;
    bool FBuilt = false; // the buttons show FRecent
};
