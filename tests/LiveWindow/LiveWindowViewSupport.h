#pragma once

#include "../Session/SessionTestSupport.h"
#include "QmlViewWindow.h"

#include "Design/ListeningPulse.h"

#include <QSGRendererInterface>

namespace tx::test {

// A fixed instant for screenshots and countdowns.
inline const QDateTime kFrozenNow = QDateTime::fromString(QStringLiteral("2026-03-04T10:15:42Z"), Qt::ISODate);

// One QML view of the live window in a real window of its own.
class LiveView : public QmlViewWindow {
public:
    LiveView(const QString& file, const QVariantMap& properties, QSize size = {1000, 640})
        : QmlViewWindow(QStringLiteral("LiveWindow"), file, properties, size) {}

    // Visible on screen: the item and every ancestor.
    bool shown(const QString& objectName) const {
        const QQuickItem* item = find(objectName);
        return item && item->isVisible() && item->opacity() > 0;
    }
    QString text(const QString& objectName) const {
        const QQuickItem* item = find(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // The software renderer draws no layer effects: its pictures go apart
    // from those of a run under X with OpenGL.
    void screenshot(const QString& name) {
        QCoreApplication::processEvents();
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        const bool software = window.rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
        saveScreenshot(image, software ? QStringLiteral("LiveWindow/software") : QStringLiteral("LiveWindow"), name);
    }
};

}  // namespace tx::test
