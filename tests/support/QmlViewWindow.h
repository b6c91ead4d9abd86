#pragma once

#include "Design/AppMenuIcon.h"
#include "Design/KeyboardFocus.h"
#include "Design/ReturnKeyActivation.h"
#include "Screenshots.h"
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace tx::test {

// One QML view of a subsystem's module, made with initial properties, in a
// real window of its own; its screenshots go under screenshots/<subsystem>/.
class QmlViewWindow {
public:
    QmlViewWindow(const QString& subsystem, const QString& file, const QVariantMap& properties, QSize size)
        : subsystem_(subsystem) {
        AppMenuIcon::installImageProviders(engine);
        ReturnKeyActivation::install(*QCoreApplication::instance());
        KeyboardFocus::install(*QCoreApplication::instance());
        engine.addImportPath(QStringLiteral("qrc:/"));  // modules built without the standard prefix
        QQmlComponent component(&engine,
                                QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/%1/%2").arg(subsystem, file)));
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
    virtual ~QmlViewWindow() {
        root.reset();
        dropCachedImages();
    }
    QmlViewWindow(const QmlViewWindow&) = delete;
    QmlViewWindow& operator=(const QmlViewWindow&) = delete;

    template <typename T = QQuickItem>
    T* find(const QString& objectName) const {
        return root ? qobject_cast<T*>(lookup(objectName, T::staticMetaObject)) : nullptr;
    }
    // Emits a button's clicked signal, as a click does.
    bool click(const QString& objectName) const {
        QObject* button = find<QObject>(objectName);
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
        const QImage image = window.grabWindow();
        EXPECT_FALSE(image.isNull());
        saveScreenshot(image, subsystem_, name);
    }

    // Qt's image cache keeps images nobody shows until a window goes, and
    // the scene graph their textures until its next frame. Items whose
    // deletion is still posted hold theirs: delete them, let a window go, then
    // draw a frame, so a view's images are gone before the test ends.
    static void dropCachedImages() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        { QQuickWindow purging; }
        QQuickWindow drawn;
        drawn.resize(8, 8);
        drawn.show();
        waitUntil([&drawn] { return drawn.isExposed(); }, 5000);
        drawn.grabWindow();
    }

    // The first object of that name and type as QObject::findChild finds it.
    static QObject* findChildOf(QObject* parent, const QString& objectName, const QMetaObject& type) {
        const QObjectList& children = parent->children();
        for (QObject* child : children)
            if (type.cast(child) && child->objectName() == objectName) return child;
        for (QObject* child : children)
            if (QObject* found = findChildOf(child, objectName, type)) return found;
        return nullptr;
    }
    // Among what loaders and delegates make: visual children that are not object children.
    static QObject* findVisual(QQuickItem* item, const QString& objectName) {
        for (QQuickItem* child : item->childItems()) {
            if (child->objectName() == objectName) return child;
            if (QObject* found = child->findChild<QObject*>(objectName)) return found;
            if (QObject* found = findVisual(child, objectName)) return found;
        }
        return nullptr;
    }

    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;

protected:
    // By object name, among object children and then the item tree.
    virtual QObject* lookup(const QString& objectName, const QMetaObject& type) const {
        if (QObject* found = findChildOf(root.get(), objectName, type)) return found;
        return findVisual(root.get(), objectName);
    }

private:
    QString subsystem_;
};

}  // namespace tx::test
