#include "Screenshot.h"

#include <QApplication>
#include <QDialog>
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

} // namespace

void GrabWhenOpened(QWidget& window, const QString& path, std::function<void(const TScreenshotReport&)> finished)
{
    Post(std::make_shared<TGrab>(TGrab{&window, path, std::move(finished), {}, false}));
}
