#pragma once

// The main window TForm58: the File menu, the open dialog, the scrolling frame whose image
// control shows the tile sheet, and the status bar with one panel describing the tileset
// on show. Every open of a tileset, whatever its source, goes through the document's one
// open (TTilesetDocument::Open; OpenLevel from the window's own commands), and the window
// puts each new tileset on show.

#include "app/AppIdentity.h"
#include "app/CommandLine.h"
#include "app/SettingsStore.h"
#include "app/StatusLine.h"
#include "app/TilesetDocument.h"
#include "app/ViewerWindow.h"
#include "view/Unit32.h"
#include "ui_TForm58.h"

#include <QFileDialog>
#include <QLabel>
#include <QLoggingCategory>
#include <QMainWindow>
#include <QRect>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

class TViewerActions;

// The window as designed, in pixels at 96 dpi.
namespace FormLayout {
inline constexpr int ClientWidth = 495;
inline constexpr int ClientHeight = 495;
inline constexpr QRect Frame{0, 0, 493, 476};
inline constexpr QRect Image{96, 0, 320, 448};
// Below the frame; FormResize takes it as fixed, never reading the status bar.
inline constexpr int StatusBarHeight = 19;
} // namespace FormLayout

// The window's outer width once the stored placement was applied; 0 while there is none.
// FormResize centres Image1 on every resize that leaves the outer width different from it.
extern int32_t InitialFormWidth;


class TCopyDataServer;
class TSheetViewer;

// Whether the window restores its placement from the user's settings when it is created and
// stores it when it ends. A window that is only rendered to a file does neither: it opens as
// on a first start and leaves the settings, and a viewer running beside it, alone.
enum class TPlacement { Remembered, NotRemembered };

class TForm58 : public QMainWindow, public Ui::TForm58 {
    Q_OBJECT

public:
    // arguments: the program's arguments after its name, without the viewer's own options;
    // the first, if any, is opened when the window is first shown.
    explicit TForm58(QStringList arguments, TPlacement placement = TPlacement::Remembered, QWidget* parent = nullptr);
    ~TForm58() override;

    TImage32* Image1;      // the image control of Frame321
    TStatusLabel* StatusPanel; // panel 0 of StatusBar1; its text is the status text
    TViewerActions* Actions; // reload, recent files, next and previous, export and copy

    // The Open dialog, built on its first use (building it reads the start folder).
    QFileDialog* OpenDialog();

    // Loads, draws and shows the tileset at path, or tells in a message box why it cannot.
    // A failed load or drawing changes nothing on show; a tileset whose sections could not
    // all be unpacked is shown as far as it reads, and then said to be damaged. Safe to run from inside a modal loop of an
    // earlier OpenLevel (its message box) or of Open1Click (the dialog).
    void OpenLevel(const QString& path);

    // What the features are given of the window: the pane, the tileset on show with its
    // file and the open every source goes through, the status line, the settings.
    const TViewerWindow& Parts() const { return *FParts; }
    // The zoom, the tile cursor, the View menu, the readout and the palette panel.
    TSheetViewer* Viewer() const { return FViewer; }

    // The client area: the window below its menu bar, status bar included.
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);

    // Starts the listening end of the hand-off at path, where a second start finds this
    // window; it lives until the window is destroyed. replaceStale: whatever a crashed viewer
    // left at path is removed first, which only the owner of the instance mutex may do.
    // listeningFd: a socket already listening at path, taken over. Records that come before
    // the window is first shown are opened after the window's own file.
    bool ListenForHandOffs(const QString& path, bool replaceStale, int listeningFd = -1);

    // Restores the stored size, position and state, before the window is first shown. An
    // error is reported once the event loop runs, after the window has been shown.
    void FormCreate(QObject* Sender);
    // Stores the window's normal size and position and its state; an error is reported
    // at once.
    void FormDestroy(QObject* Sender);
    void FormShow(QObject* Sender);
    void FormResize(QObject* Sender);
    void Open1Click(QObject* Sender);
    void Close1Click(QObject* Sender);
    void Frame321MouseWheel(QObject* Sender, Qt::KeyboardModifiers Shift, int WheelDelta,
                            const QPoint& MousePos, bool& Handled);

signals:
    // path has been opened and is on show.
    void Opened(const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // Drag and drop (DropTarget.cpp): one local tileset file is taken and opened through
    // OpenLevel; any other drag is not accepted.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // Puts the document's new tileset on show: the sheet, the status text, the scroll to
    // the top, then the features.
    void ShowTileset(const QString& path);
    void BuildMenus();
    int MenuBarHeight() const;

    QStringList FArguments;
    TPlacement FPlacement;
    TSettingsStore FSettings;
    TStatusLine* FStatus = nullptr;
    QFileDialog* OpenDialog1 = nullptr;
    QString FOpenFolderApplied; // the document's open folder the dialog was last given
    TTilesetDocument* FDocument = nullptr;
    std::unique_ptr<TViewerWindow> FParts; // outlives the features, which hold it
    TCopyDataServer* FHandOffServer = nullptr;
    TSheetViewer* FViewer = nullptr;
    bool FShown = false;
    bool FOwnFileBegun = false; // FormShow has run, or is running
};
