#pragma once

#include "Design/AppMenuIcon.h"
#include "WaitUntil.h"

#include <QDir>
#include <QJSValue>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace tx::test {

// One QML view of the module in a real window of its own.
class LoadedView {
public:
    LoadedView(const QString& file, const QVariantMap& properties, QSize size = {1000, 640}) {
        AppMenuIcon::installImageProviders(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/PreFlight/") + file));
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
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
    ~LoadedView() { root.reset(); }

    // Looks in the shown step first: a step view that was just replaced may linger.
    template <typename T = QObject>
    T* find(const QString& objectName) const {
        if (QObject* step = currentStep())
            if (T* found = step->findChild<T*>(objectName)) return found;
        return root ? root->findChild<T*>(objectName) : nullptr;
    }
    template <typename T>
    T* findType() const {
        if (QObject* step = currentStep())
            if (T* found = step->findChild<T*>()) return found;
        return root ? root->findChild<T*>() : nullptr;
    }
    QObject* currentStep() const {
        QObject* loader = root ? root->findChild<QObject*>(QStringLiteral("stepContent")) : nullptr;
        return loader ? loader->property("item").value<QObject*>() : nullptr;
    }
    // Emits a button's clicked signal, as a click does.
    bool click(const QString& objectName) const {
        QObject* button = find(objectName);
        if (!button || !button->property("visible").toBool() || !button->property("enabled").toBool()) return false;
        return QMetaObject::invokeMethod(button, "clicked");
    }
    // A QML action that calls `method` on `target` (which stays owned by C++).
    QJSValue action(QObject* target, const char* method) {
        QQmlEngine::setObjectOwnership(target, QQmlEngine::CppOwnership);
        return engine.evaluate(QStringLiteral("(function(t) { return function() { t.%1() } })").arg(QLatin1StringView(method)))
            .call({engine.newQObject(target)});
    }
    // Saves the window under screenshots/PreFlight/<name>.png in the build directory.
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
