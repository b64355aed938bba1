// The yardstick of the viewer's start: a plain Qt main window with a menu bar of a few menus
// and a status bar, nothing else, at the viewer's designed first-start size. With
// TNX_QUIT_AFTER_FIRST_FRAME=1 it says when its first frame is on screen and ends, as the
// viewer does (platform/FirstFrame).

#include "platform/FirstFrame.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Plain window"));
    QMenu* file = window.menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&Open\u2026"));
    file->addSeparator();
    file->addAction(QStringLiteral("&Close"));
    window.menuBar()->addMenu(QStringLiteral("&Edit"))->addAction(QStringLiteral("&Copy"));
    QMenu* view = window.menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("Zoom &In"));
    view->addAction(QStringLiteral("Zoom &Out"));
    window.statusBar()->setFixedHeight(19);
    // The viewer's designed client area (FormLayout in app/TileSetVieverU.h) below the menu bar.
    window.resize(495, 495 + window.menuBar()->sizeHint().height());
    QuitAfterNextFrame();
    window.show();
    return QApplication::exec();
}
