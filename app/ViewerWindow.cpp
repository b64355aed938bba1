/*
 * Passes each request on to the pane's image, the document or the window's callback and keeps no
 * copy, so a caller reads the state as it is at that moment.
 */
#include "ViewerWindow.h"

#include "view/Unit32.h"

TViewerWindow::TViewerWindow(QWidget& widget, TFrame32& pane, TStatusLine& status, TSettingsStore& settings,
                             TTilesetDocument& document)
    : FWidget(widget), FPane(pane), FStatus(status), FSettings(settings), FDocument(document)
{
}

TSheetImage& TViewerWindow::Sheet() const
{
    return *FPane.Image1;
}

std::shared_ptr<const TTilesetOnShow> TViewerWindow::OnShow() const
{
    return FDocument.OnShow();
}

QString TViewerWindow::CurrentFile() const
{
    return FDocument.CurrentFile();
}

bool TViewerWindow::Open(const QString& path, const TFailureSink& sink) const
{
    return FDocument.Open(path, sink);
}

int TViewerWindow::SelectedTile() const
{
    return Sheet().SelectedTile();
}

int TViewerWindow::SelectionAnchor() const
{
    return Sheet().SelectionAnchor();
}

void TViewerWindow::SelectTile(int tile) const
{
    // Until the window has set TileSelector, a call selects nothing and the selection stays as it
    // was.
    if (TileSelector)
        TileSelector(tile);
}
