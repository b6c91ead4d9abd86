#pragma once

#include <QtQml/qqmlregistration.h>
#include <QMargins>
#include <QPointer>
#include <QQuickItem>
#include <QRect>
#include <QSize>
#include <QWindow>

#include <memory>
#include <optional>

namespace tx {

// The main window's two content sizes, from the design tokens.
namespace MainWindowSizing {
QSize signInContentSize();  // 560 × 640
QSize appContentSize();     // 1240 × 780
}  // namespace MainWindowSizing

// The frame for a content size: the decorations added, no larger than the
// visible area in either dimension, centred in it (halves rounded away from
// zero). Without a visible area the window's current frame is the bound.
QRect centredFrame(QSize contentSize, QMargins frameMargins, std::optional<QRect> visibleArea, QRect currentFrame);

// Shrinks the window to the sign-in size while sign-in shows and grows it back
// afterwards. A window in full screen is left alone.
class SignInWindowCoordinator {
public:
    void enterSignIn(QWindow* window);
    void leaveSignIn();

    bool isCompact() const { return m_isCompact; }
    QWindow* window() const { return m_window; }

private:
    QPointer<QWindow> m_window;
    bool m_isCompact = false;
};

// Placed behind the sign-in screen's content: reports its window to a new
// coordinator, and restores the application size when it leaves the scene.
class SignInWindowSizer : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SignInWindowSizer(QQuickItem* parent = nullptr);
    ~SignInWindowSizer() override;

private:
    void reportWindow(QQuickWindow* window);

    std::shared_ptr<SignInWindowCoordinator> m_coordinator = std::make_shared<SignInWindowCoordinator>();
};

}  // namespace tx
