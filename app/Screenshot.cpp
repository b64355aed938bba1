#include "Screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMessageBox>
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
    grab->Report.Saved = grab->Window->grab().save(grab->Path, "PNG");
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
