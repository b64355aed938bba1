#pragma once

// What the window's features (the view, the actions on files) need of the window: the pane
// and its image, the tileset on show with the one way to open a file, the status line and the
// settings. Each is a room below the window; the window hands them over here, so that no
// feature holds the window itself or reaches back into it.

#include "app/TilesetDocument.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TFrame32;
class TSettingsStore;
class TSheetImage;
class TStatusLine;

class TViewerWindow {
public:
    using TFailureSink = TTilesetDocument::TFailureSink;

    // widget: the window, the parent of dialogs and boxes.
    TViewerWindow(QWidget& widget, TFrame32& pane, TStatusLine& status, TSettingsStore& settings,
                  TTilesetDocument& document);

    QWidget* Widget() const { return &FWidget; }
    TFrame32& Pane() const { return FPane; }
    TSheetImage& Sheet() const;
    TStatusLine& Status() const { return FStatus; }
    TSettingsStore& Settings() const { return FSettings; }
    std::shared_ptr<const TTilesetOnShow> OnShow() const;
    QString CurrentFile() const;
    // Opens path as File > Open does; with sink set, a failure is handed there instead of
    // a box. True when the file is on show afterwards.
    bool Open(const QString& path, const TFailureSink& sink = {}) const;
    // The tile under the tile cursor (-1: none), and the opposite corner of a rectangular
    // selection of tiles (the selected tile itself when one is selected, -1 when none).
    int SelectedTile() const;
    int SelectionAnchor() const;
    // Selects tile (scrolled into view, with the palette's marks and the readout), as the
    // view does on a click; set by the window once the view is built.
    std::function<void(int tile)> TileSelector;
    void SelectTile(int tile) const;

private:
    QWidget& FWidget;
    TFrame32& FPane;
    TStatusLine& FStatus;
    TSettingsStore& FSettings;
    TTilesetDocument& FDocument;
};
