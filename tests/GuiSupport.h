#pragma once

// Helpers for the tests of the window: a shown window, a watcher that finds the modal dialogs
// an action puts up, reads and closes them, and wheel notches delivered the way real ones
// arrive.

#include "app/TileSetVieverU.h"
#include "tileset/TilesetWriter.h"

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QMessageBox>
#include <QSpontaneKeyEvent>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// The window's title as the user sees it, pinned here rather than taken from the code.
inline const QString ViewerTitle = QStringLiteral("Tarnix TileSet Viewer");

// The pattern set of tiles titled "Castle", version 1.24, and the status line the window
// shows for it as file with tiles in its full rows.
inline TilesetWriter::TTilesetContent CastleContent(int tiles)
{
    TilesetWriter::TTilesetContent c = TilesetWriter::PatternContent(tiles);
    c.Title = "Castle";
    return c;
}
inline QString CastleStatus(const QString& file, int tiles)
{
    return QStringLiteral("File: %1   //   Name: Castle   //   Version: 1.24   //   Tilecount: %2").arg(file).arg(tiles);
}

// A shown main window whose first-show open (of arguments' first, if any) has run.
inline std::unique_ptr<TForm58> ShowViewer(const QStringList& arguments = {})
{
    auto form = std::make_unique<TForm58>(arguments);
    form->show();
    QCoreApplication::processEvents();
    return form;
}

struct TSeenBox {
    QString Text;
    QString Title;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    int ButtonCount = 0; // those that answer the box (AnswerCount)
    QString Detail; // the detailed text
};

// The buttons of box that answer it: the toggle of a detailed text is none.
inline int AnswerCount(const QMessageBox& box)
{
    const QList<QAbstractButton*> buttons = box.buttons();
    return static_cast<int>(std::count_if(buttons.begin(), buttons.end(), [&](QAbstractButton* button) {
        return box.buttonRole(button) != QMessageBox::ActionRole || box.detailedText().isEmpty();
    }));
}

// Runs action while a timer looks for modal dialogs. Each message box is recorded, handed
// to onBox (which may do more while the box is up), then closed by its OK button; any
// other modal dialog goes to onDialog (default: rejected). A dialog still up after the
// safety timeout is rejected too and fails the test, so no test ever waits for a user.
inline std::vector<TSeenBox> RunWatchingDialogs(const std::function<void()>& action,
                                                const std::function<void(QMessageBox*)>& onBox = {},
                                                const std::function<void(QDialog*)>& onDialog = {})
{
    constexpr int PollMs = 5;
    constexpr int SafetyTimeoutMs = 10000;
    std::vector<TSeenBox> seen;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    poll.setInterval(PollMs);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (clock.elapsed() > SafetyTimeoutMs) {
            ADD_FAILURE() << "a modal dialog was left waiting";
            dialog->reject();
            return;
        }
        if (auto* box = qobject_cast<QMessageBox*>(dialog)) {
            seen.push_back({box->text(), box->windowTitle(), box->icon(), box->standardButtons(),
                            AnswerCount(*box), box->detailedText()});
            if (onBox)
                onBox(box);
            if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (onDialog) {
            onDialog(dialog);
        } else {
            dialog->reject();
        }
    });
    poll.start();
    action();
    return seen;
}

// A dialog handler for RunWatchingDialogs that chooses file in the open dialog and accepts it.
inline std::function<void(QDialog*)> ChooseFile(const QString& file)
{
    return [file](QDialog* dialog) {
        auto* files = qobject_cast<QFileDialog*>(dialog);
        ASSERT_NE(files, nullptr);
        // The file name box takes a selection only while it has no focus, as after a click.
        if (QWidget* focus = files->focusWidget())
            focus->clearFocus();
        files->selectFile(file);
        static_cast<QDialog*>(files)->accept();
    };
}

// One wheel event at pos (in window's coordinates), delivered like a real one: to the
// widget under the pointer, then up through its parents until one takes it.
inline void WheelAt(QWidget& window, QPoint pos, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = window.childAt(pos);
    if (!target)
        target = &window;
    const QPointF local = target->mapFrom(&window, QPointF(pos));
    QWheelEvent event(local, window.mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QApplication::instance()->notify(target, &event);
}
