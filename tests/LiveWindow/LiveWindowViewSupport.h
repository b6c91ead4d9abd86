#pragma once

#include "../Session/SessionTestSupport.h"
#include "WaitUntil.h"

#include "Design/AppMenuIcon.h"
#include "Design/ListeningPulse.h"

#include <QDir>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>

namespace tx::test {

// A fixed instant for screenshots and countdowns.
inline const QDateTime kFrozenNow = QDateTime::fromString(QStringLiteral("2026-03-04T10:15:42Z"), Qt::ISODate);

// One QML view of the live window in a real window of its own.
class LiveView {
public:
    LiveView(const QString& file, const QVariantMap& properties, QSize size = {1000, 640}) {
        AppMenuIcon::installImageProviders(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/LiveWindow/") + file));
        if (component.isReady()) root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        if (!root) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
        window.resize(size);
        root->setParentItem(window.contentItem());
        root->setSize(size);
        window.show();
        waitUntil([this] { return window.isExposed(); }, 5000);
    }
    ~LiveView() { root.reset(); }

    // By object name, among object children and, for what loaders and
    // delegates make, visual children.
    template <typename T = QQuickItem>
    T* find(const QString& objectName) const {
        if (!root) return nullptr;
        if (T* found = root->findChild<T*>(objectName)) return found;
        return qobject_cast<T*>(findVisual(root.get(), objectName));
    }
    static QObject* findVisual(QQuickItem* item, const QString& objectName) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName) return child;
            if (QObject* found = child->findChild<QObject*>(objectName)) return found;
            if (QObject* found = findVisual(child, objectName)) return found;
        }
        return nullptr;
    }
    // Visible on screen: the item and every ancestor.
    bool shown(const QString& objectName) const {
        const QQuickItem* item = find(objectName);
        return item && item->isVisible() && item->opacity() > 0;
    }
    QString text(const QString& objectName) const {
        const QQuickItem* item = find(objectName);
        return item ? item->property("text").toString() : QStringLiteral("<missing>");
    }
    // Emits a button's clicked signal, as a click does.
    bool click(const QString& objectName) const {
        QObject* button = find(objectName);
        if (!button || !button->property("visible").toBool() || !button->property("enabled").toBool()) return false;
        return QMetaObject::invokeMethod(button, "clicked");
    }
    // Keeps a C++ model out of the engine's hands when QML reads it.
    template <typename T>
    static QVariant model(T* object) {
        QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
        return QVariant::fromValue(object);
    }
    void screenshot(const QString& name) {
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(TX_SCREENSHOT_DIR));
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        image.save(QStringLiteral(TX_SCREENSHOT_DIR "/%1.png").arg(name));
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

}  // namespace tx::test
