#include "WindowFrame.h"

#include "core/Placement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QScreen>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

QMargins FrameMargins(const QWidget& window)
{
    const QRect outer = window.frameGeometry();
    const QRect client = window.geometry();
    return {client.left() - outer.left(), client.top() - outer.top(), outer.right() - client.right(),
            outer.bottom() - client.bottom()};
}

bool InNormalState(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

// What the window was given while its frame was unknown, kept until the window shows in its
// normal state with a frame: the outer sides given (their lengths now held by the client)
// and the outer position.
class TFramePending : public QObject {
public:
    static constexpr char Name[] = "TnxFramePending";

    explicit TFramePending(QWidget& window) : QObject(&window), FWindow(window), FClient(window.size())
    {
        setObjectName(QString::fromLatin1(Name));
        window.installEventFilter(this);
    }

    // The window's record while it waits for the frame, or null.
    static TFramePending* Of(const QWidget& window)
    {
        for (QObject* child : window.children())
            if (child->objectName() == QLatin1String(Name) && static_cast<TFramePending*>(child)->FPending)
                return static_cast<TFramePending*>(child);
        return nullptr;
    }

    void GivenSize(bool width, bool height, std::function<void()> madeGood)
    {
        FWidth = FWidth || width;
        FHeight = FHeight || height;
        if (madeGood)
            FMadeGood = std::move(madeGood);
        FClient = FWindow.size();
    }
    void GivenPosition(QPoint position) { FPosition = position; }

    // The normal outer rectangle as given, frame added to the sides that were not.
    QRect NormalOuter() const
    {
        const QMargins frame = FrameMargins(FWindow);
        const QSize size(FClient.width() + (FWidth ? 0 : frame.left() + frame.right()),
                         FClient.height() + (FHeight ? 0 : frame.top() + frame.bottom()));
        return {FPosition.value_or(FWindow.frameGeometry().topLeft()), size};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (FPending && watched == &FWindow &&
            (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
             type == QEvent::WindowStateChange))
            MakeGood(type == QEvent::Resize);
        return false;
    }

private:
    void MakeGood(bool resized)
    {
        // A maximised or minimised window shows the frame it has there; wait for the restore.
        if (!InNormalState(FWindow) || !FWindow.isVisible())
            return;
        const QMargins frame = FrameMargins(FWindow);
        if (frame.isNull())
            return;
        if (FWindow.size() != FClient) {
            // On a restore the state may change before the size does; a resize in the normal
            // state is the user's (or the desktop's) own, and stands.
            if (resized)
                Done();
            return;
        }
        Done();
        if (!FWidth && !FHeight)
            return;
        FWindow.resize(FClient.width() - (FWidth ? frame.left() + frame.right() : 0),
                       FClient.height() - (FHeight ? frame.top() + frame.bottom() : 0));
        if (FMadeGood)
            FMadeGood();
    }

    void Done()
    {
        FPending = false;
        FWindow.removeEventFilter(this);
        deleteLater();
    }

    QWidget& FWindow; // the parent, so it outlives this
    QSize FClient;
    bool FPending = true;
    bool FWidth = false;
    bool FHeight = false;
    std::optional<QPoint> FPosition;
    std::function<void()> FMadeGood;
};

// The frame the window last had in its normal state. A window manager may draw a maximised
// window with another frame (no borders, a thinner title), which must not be taken for the
// frame the window gets back when restored.
class TNormalFrame : public QObject {
public:
    static constexpr char Name[] = "TnxNormalFrame";

    explicit TNormalFrame(QWidget& window) : QObject(&window), FWindow(window)
    {
        setObjectName(QString::fromLatin1(Name));
        window.installEventFilter(this);
        Record();
    }

    static TNormalFrame* Of(const QWidget& window)
    {
        for (QObject* child : window.children())
            if (child->objectName() == QLatin1String(Name))
                return static_cast<TNormalFrame*>(child);
        return nullptr;
    }

    std::optional<QMargins> Margins() const { return FMargins; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (watched == &FWindow && (type == QEvent::Show || type == QEvent::Move || type == QEvent::Resize ||
                                    type == QEvent::WindowStateChange))
            Record();
        return false;
    }

private:
    void Record()
    {
        const QMargins frame = FrameMargins(FWindow);
        if (FWindow.isVisible() && InNormalState(FWindow) && !frame.isNull())
            FMargins = frame;
    }

    QWidget& FWindow;
    std::optional<QMargins> FMargins;
};

// The record of what the window is given while its frame is unknown; null once it is known.
TFramePending* PendingOf(QWidget& window)
{
    if (!FrameMargins(window).isNull())
        return nullptr;
    TFramePending* pending = TFramePending::Of(window);
    return pending ? pending : new TFramePending(window);
}

} // namespace

namespace {

TRect ToRect(const QRect& r)
{
    return {r.left(), r.top(), r.width(), r.height()};
}

// The free areas of the screens, the primary first, as the placement rules take them, and the
// index among them of the window's own screen.
std::vector<TRect> ScreenAreas(const QWidget& window, size_t* windowScreen = nullptr)
{
    std::vector<TRect> areas;
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QScreen* own = window.screen() ? window.screen() : primary;
    QList<QScreen*> screens = QGuiApplication::screens();
    std::stable_partition(screens.begin(), screens.end(), [primary](const QScreen* s) { return s == primary; });
    for (const QScreen* screen : screens) {
        if (screen == own && windowScreen)
            *windowScreen = areas.size();
        areas.push_back(ToRect(screen->availableGeometry()));
    }
    return areas;
}

} // namespace

QRect OuterRect(const QWidget& window)
{
    return window.frameGeometry();
}

QRect NormalOuterRect(const QWidget& window)
{
    if (const TFramePending* pending = TFramePending::Of(window))
        return pending->NormalOuter();
    // A window minimised from the normal state keeps its rectangle.
    if (!(window.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return OuterRect(window);
    const TNormalFrame* normal = TNormalFrame::Of(window);
    return window.normalGeometry().marginsAdded(
        normal && normal->Margins() ? *normal->Margins() : FrameMargins(window));
}

void RememberNormalFrame(QWidget& window)
{
    if (!TNormalFrame::Of(window))
        new TNormalFrame(window); // owned by the window
}

void SetOuterSize(QWidget& window, QSize size, std::function<void()> madeGood)
{
    const QSize outer = OuterRect(window).size();
    const TSize bounded = Placement::BoundedToDesktop({size.width(), size.height()}, ScreenAreas(window));
    size = {bounded.Width, bounded.Height};
    const bool width = size.width() != outer.width();
    const bool height = size.height() != outer.height();
    if (!width && !height)
        return;
    const QMargins frame = FrameMargins(window);
    window.resize(width ? size.width() - frame.left() - frame.right() : window.width(),
                  height ? size.height() - frame.top() - frame.bottom() : window.height());
    if (TFramePending* pending = PendingOf(window))
        pending->GivenSize(width, height, std::move(madeGood));
}

void MoveOuter(QWidget& window, QPoint position)
{
    window.move(position); // a top-level window's position is its frame's
    if (TFramePending* pending = PendingOf(window))
        pending->GivenPosition(position);
}

void KeepOnScreen(QWidget& window, bool placed, std::function<void()> madeGood)
{
    size_t windowScreen = 0;
    const std::vector<TRect> screens = ScreenAreas(window, &windowScreen);
    const QRect outer = NormalOuterRect(window);
    const Placement::TKept kept = Placement::KeepOnScreen(ToRect(outer), placed, screens, windowScreen);
    if (kept.Resized)
        SetOuterSize(window, {kept.Outer.Width, kept.Outer.Height}, std::move(madeGood));
    if (kept.Moved)
        MoveOuter(window, {kept.Outer.Left, kept.Outer.Top});
}
