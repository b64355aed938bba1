#pragma once

// TStatusLine: the one owner of the status bar's panels and of their layout. The designed
// status text comes first and keeps its figures (the file name and the title are elided in
// their middle before any figure is cut, and the whole text is in its tooltip); the readout
// and then a notice take only the room it leaves, the notice at the right end. The status
// text and the notice are shown on one line as stored (ShownLine).

#include <QLabel>
#include <QObject>
#include <QString>

class QStatusBar;

// The designed status text, painted fitted to the panel while text() stays whole.
class TStatusLabel : public QLabel {
    Q_OBJECT

public:
    explicit TStatusLabel(QWidget* parent = nullptr);
    // The designed status text, "File: NAME   //   Name: TITLE   //   …" (NAME and TITLE are
    // shortened first when the text does not fit); text() holds it as shown, on one line.
    void SetStatus(const QString& text);
    // What the panel shows at its present width.
    QString ShownText() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

};

class TStatusLine : public QObject {
    Q_OBJECT

public:
    explicit TStatusLine(QStatusBar& bar);

    TStatusLabel* StatusPanel;
    QLabel* ReadoutPanel;
    QLabel* NoticePanel;

    void SetStatus(const QString& text);
    QString StatusText() const { return StatusPanel->text(); }
    // Empty hides the panel. Where the bar has too little room, the panel shows the text's
    // leading pieces that fit whole, or nothing; never part of a piece.
    void SetReadout(const QString& text);
    const QString& Readout() const { return FReadout; }
    void SetNotice(const QString& text);
    const QString& Notice() const { return FNotice; }
    // Places the panels by the one policy; runs on every change and resize of the bar.
    void Layout();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QStatusBar& FBar;
    QString FNotice;
    QString FReadout; // the whole readout; the panel may show less
};
