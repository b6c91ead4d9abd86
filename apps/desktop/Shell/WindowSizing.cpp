/*
 * Works out window frames for sign-in and for the application, and moves the window between them.
 * The sizer item hands its window to a coordinator, which shrinks it at once and later grows it
 * back with an animation. The coordinator's compact flag ties the two halves together: growing
 * back does nothing unless an earlier shrink took place. Both sizer steps are queued, so they run
 * after the scene change that caused them.
 */
#include "Shell/WindowSizing.h"

#include "Design/DesignTokens.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tx {
namespace {

bool isFullScreen(const QWindow* window) { return window->windowStates().testFlag(Qt::WindowFullScreen); }

std::optional<QRect> visibleArea(const QWindow* window) {
    // The available geometry leaves out panels and docks where the platform reports them.
    if (const QScreen* screen = window->screen()) return screen->availableGeometry();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) return screen->availableGeometry();
    return std::nullopt;
}

QRect targetFrame(const QWindow* window, QSize contentSize) {
    return centredFrame(contentSize, window->frameMargins(), visibleArea(window), window->frameGeometry());
}

void setFrame(QWindow* window, const QRect& frame, bool animate) {
    // setGeometry takes the area inside the decorations, while the frame includes them, so the
    // margins come off first.
    const QRect geometry = frame.marginsRemoved(window->frameMargins());
    if (!animate) {
        window->setGeometry(geometry);
        return;
    }
    // The window owns the animation, so closing the window midway also ends the animation;
    // otherwise it deletes itself when it stops.
    auto* animation = new QVariantAnimation(window);
    animation->setStartValue(window->geometry());
    animation->setEndValue(geometry);
    animation->setDuration(250);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    QObject::connect(animation, &QVariantAnimation::valueChanged, window,
                     [window](const QVariant& value) { window->setGeometry(value.toRect()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// The whole origin is rounded, so halves go away from zero on either side of it.
int centred(int boundStart, int boundLength, int length) {
    // Dividing by 2.0 keeps the half until the start is added: start 0, bound 1001 and length 560
    // give 220.5, so 221; start -1001 gives -780.5, so -781.
    return static_cast<int>(std::lround(boundStart + (boundLength - length) / 2.0));
}

}  // namespace

namespace MainWindowSizing {

QSize signInContentSize() {
    static const QSize size(static_cast<int>(TalvoranexMetrics::signInWindowWidth),
                            static_cast<int>(TalvoranexMetrics::signInWindowHeight));
    return size;
}

QSize appContentSize() {
    static const QSize size(static_cast<int>(TalvoranexMetrics::defaultWindowWidth),
                            static_cast<int>(TalvoranexMetrics::defaultWindowHeight));
    return size;
}

}  // namespace MainWindowSizing

QRect centredFrame(QSize contentSize, QMargins frameMargins, std::optional<QRect> visibleArea, QRect currentFrame) {
    const QSize frameSize = contentSize.grownBy(frameMargins);
    const QRect bounds = visibleArea.value_or(currentFrame);
    // A frame larger than the bounds shrinks to them, which also keeps the centred origin from
    // falling before their start.
    const QSize size(std::min(frameSize.width(), bounds.width()), std::min(frameSize.height(), bounds.height()));
    return QRect(QPoint(centred(bounds.x(), bounds.width(), size.width()), centred(bounds.y(), bounds.height(), size.height())),
                 size);
}

void SignInWindowCoordinator::enterSignIn(QWindow* window) {
    // A full-screen window is not marked compact, so leaveSignIn will not resize it later either.
    if (!window || m_isCompact || isFullScreen(window)) return;
    m_window = window;
    m_isCompact = true;
    setFrame(window, targetFrame(window, MainWindowSizing::signInContentSize()), false);
}

void SignInWindowCoordinator::leaveSignIn() {
    if (!m_isCompact || !m_window) return;
    m_isCompact = false;
    // The flag is already cleared here, so a window that went full screen during sign-in keeps its
    // size and a later sign-in can shrink it again.
    if (isFullScreen(m_window)) return;
    setFrame(m_window, targetFrame(m_window, MainWindowSizing::appContentSize()), true);
}

SignInWindowSizer::SignInWindowSizer(QQuickItem* parent) : QQuickItem(parent) {
    // Deferred so the window is fully attached before its frame changes.
    connect(this, &QQuickItem::windowChanged, this, [this](QQuickWindow* window) {
        QMetaObject::invokeMethod(
            this, [this, target = QPointer<QQuickWindow>(window)] { reportWindow(target); }, Qt::QueuedConnection);
    });
}

SignInWindowSizer::~SignInWindowSizer() {
    // Deferred until the scene update has finished; only a visible window grows back.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [coordinator = m_coordinator] {
            // The lambda shares ownership of the coordinator, which therefore outlives the
            // destroyed item.
            if (coordinator->window() && coordinator->window()->isVisible()) coordinator->leaveSignIn();
        },
        Qt::QueuedConnection);
}

void SignInWindowSizer::reportWindow(QQuickWindow* window) { m_coordinator->enterSignIn(window); }

}  // namespace tx
