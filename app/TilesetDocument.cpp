#include "TilesetDocument.h"

#include "app/PlainText.h"
#include "platform/NativePath.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <QWidget>

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

Q_LOGGING_CATEGORY(lcOpenLevel, "tarnix.viewer.open", QtWarningMsg)

namespace {

// The busy cursor for as long as an open blocks the window; gone before any box it puts up.
class TBusyCursor {
public:
    TBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TBusyCursor() { QGuiApplication::restoreOverrideCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

} // namespace

// Read afresh, so no other call's error number can stand in for the reason.
QString OpenFailureDetail(const QString& path)
{
    QString detail = QStringLiteral("File: %1").arg(ShownLine(path));
    const std::string native = NativeFromPath(path.toStdU16String());
    int error = 0;
    const int fd = ::open(native.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = errno;
    } else {
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode))
            error = EISDIR;
        ::close(fd);
    }
    if (error != 0)
        detail += QStringLiteral("\nReason: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    return detail;
}

TTilesetDocument::TTilesetDocument(QWidget& boxParent) : QObject(&boxParent), FBoxParent(boxParent) {}

bool TTilesetDocument::Open(const QString& path, const TFailureSink& sink)
{
    const std::string file = NativeFromPath(path.toStdU16String());
    qCInfo(lcOpenLevel).noquote() << "open" << path;
    // Drawn into a value of its own: the tileset on show is replaced only once this one is
    // whole, so a failure leaves it as it was.
    auto tileset = std::make_shared<TTilesetOnShow>();
    const TOpenResult result = [&] {
        const TBusyCursor busy;
        return OpenTilesetOnShow(file, *tileset);
    }();
    const QString message = QString::fromUtf8(result.Message());
    if (!result.Shown()) {
        qCInfo(lcOpenLevel).noquote() << (result.Status <= TOpenStatus::UnknownVersion ? "message" : "error") << message;
        // The loader is idle by now, since a modal loop may run another open.
        if (sink)
            sink(message);
        else if (result.Status <= TOpenStatus::UnknownVersion)
            ShowBox(QMessageBox::NoIcon, message, &FBoxParent, OpenFailureDetail(path));
        else
            ShowErrorReport(message, &FBoxParent, OpenFailureDetail(path));
        return false;
    }
    // A reload in the background keeps what was on show rather than a damaged drawing.
    if (result.Status == TOpenStatus::Damaged && sink) {
        qCInfo(lcOpenLevel).noquote() << "error" << message;
        sink(message);
        return false;
    }
    FOnShow = std::move(tileset);
    FCurrent = QString::fromStdU16String(AbsolutePath(path.toStdU16String()));
    // The next Open starts where this file lies.
    FOpenFolder = QFileInfo(path).absolutePath();
    emit Shown(path);
    // Said after the drawing, which shows as much as the file gives.
    if (result.Status == TOpenStatus::Damaged)
        ShowBox(QMessageBox::NoIcon, message, &FBoxParent);
    return true;
}
