#pragma once

// What the window's features (the view, the actions on files) need of the window: the pane
// and its image, the tileset on show, the status line, the settings and the one way to open
// a file. Features hold this, never the window itself, so that nothing reaches back into it.

#include "app/PlainText.h"
#include "tileset/TilesetOnShow.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
class TFrame32;
class TSettingsStore;
class TSheetImage;
class TStatusLine;

class IViewerWindow {
public:
    // Where an open that fails tells why: a box, or, for a reload in the background, a sink.
    using TFailureSink = std::function<void(const QString&)>;

    virtual ~IViewerWindow() = default;

    // The parent of dialogs and boxes.
    virtual QWidget* Widget() = 0;
    virtual TFrame32& Pane() = 0;
    virtual TSheetImage& Sheet() = 0;
    virtual TStatusLine& Status() = 0;
    virtual TSettingsStore& Settings() = 0;
    // The tileset on show (null before the first open), and its file as an absolute path.
    virtual std::shared_ptr<const TTilesetOnShow> OnShow() const = 0;
    virtual QString CurrentFile() const = 0;
    // Opens path as File > Open does; with sink set, a failure is handed there instead of
    // a box. True when the file is on show afterwards.
    virtual bool Open(const QString& path, const TFailureSink& sink = {}) = 0;
    // The tile under the tile cursor (-1: none), and selecting one (scrolled into view).
    virtual int SelectedTile() const = 0;
    virtual void SelectTile(int tile) = 0;
    // The opposite corner of a rectangular selection of tiles (Shift+click, Shift+arrows);
    // the selected tile itself when one tile is selected, -1 when none.
    virtual int SelectionAnchor() const = 0;
    // Image1's place in the pane, after its size changed.
    virtual void CentreImage() = 0;
};
