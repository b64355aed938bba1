#include "Screenshot.h"

#include "exporter/PngSheet.h"
#include "platform/NativePath.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
#include <QImage>
#include <QPixmap>
#include <QPointer>

#include <memory>

namespace {

struct TGrab {
    QPointer<QWidget> Window;
    QString Path;
    std::function<void(const TScreenshotReport&)> Finished;
    TScreenshotReport Report;
    bool Settled = false;
};

void Post(std::shared_ptr<TGrab> grab);

// The window's pixels as a sheet of 0x00BBGGRR colours, for the exporter's PNG writer.
TBitmap32 SheetOf(const QImage& grabbed)
{
    const QImage image = grabbed.convertToFormat(QImage::Format_RGB32);
    TBitmap32 sheet;
    sheet.SetSize(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uint32_t* out = sheet.ScanLine(y);
        for (int x = 0; x < image.width(); ++x)
            out[x] = uint32_t(qRed(in[x])) | uint32_t(qGreen(in[x])) << 8 | uint32_t(qBlue(in[x])) << 16;
    }
    return sheet;
}

void Step(const std::shared_ptr<TGrab>& grab)
{
    if (!grab->Window)
        return;
    if (QWidget* modal = QApplication::activeModalWidget()) {
        if (auto* box = qobject_cast<QMessageBox*>(modal))
            grab->Report.Messages << box->text();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        Post(grab); // once the open that showed the box has returned
        return;
    }
    if (!grab->Settled) {
        // Once more round the loop: what the open queued (the scroll bars' showing) runs first.
        grab->Settled = true;
        Post(grab);
        return;
    }
    const TilesetExport::TWriteResult written = TilesetExport::WriteSheetPng(
        SheetOf(grab->Window->grab().toImage()), NativeFromPath(grab->Path.toStdU16String()));
    grab->Report.Saved = written.Ok();
    grab->Report.Error = QString::fromStdString(written.Message);
    grab->Finished(grab->Report);
}

// Posted events run in order, so this comes after the window's own first-show open.
void Post(std::shared_ptr<TGrab> grab)
{
    QMetaObject::invokeMethod(qApp, [grab] { Step(grab); }, Qt::QueuedConnection);
}

class TUnattendedBoxes : public QObject {
public:
    explicit TUnattendedBoxes(std::function<void(const QString&)> report)
        : QObject(qApp), FReport(std::move(report))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto* box = qobject_cast<QMessageBox*>(watched)) {
                // Closed from the box's own loop, which is not running yet while it shows.
                QMetaObject::invokeMethod(
                    box,
                    [this, box] {
                        FReport(box->text());
                        box->reject();
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    std::function<void(const QString&)> FReport;
};

} // namespace

void CloseMessageBoxesUnattended(std::function<void(const QString&)> report)
{
    new TUnattendedBoxes(std::move(report)); // owned by the application object
}

void GrabWhenOpened(QWidget& window, const QString& path, std::function<void(const TScreenshotReport&)> finished)
{
    Post(std::make_shared<TGrab>(TGrab{&window, path, std::move(finished), {}, false}));
}
