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

// One view of the summary module in a real window of its own.
class SummaryWindow {
public:
    SummaryWindow(const QString& file, const QVariantMap& properties, QSize size = {1100, 860}) {
        AppMenuIcon::installImageProviders(engine);
        engine.addImportPath(QStringLiteral("qrc:/"));  // modules built without the standard prefix
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/Talvoranex/Summary/") + file));
        if (component.isError()) {
            ADD_FAILURE() << component.errorString().toStdString();
            return;
        }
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
    ~SummaryWindow() { root.reset(); }

    // Looks through the item tree too: delegates of a repeater are not its QObject children.
    template <typename T = QObject>
    T* find(const QString& objectName) const {
        return root ? qobject_cast<T*>(findIn(root.get(), objectName)) : nullptr;
    }
    static QObject* findIn(QObject* object, const QString& objectName) {
        if (object->objectName() == objectName) return object;
        for (QObject* child : object->children())
            if (QObject* found = findIn(child, objectName)) return found;
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems())
                if (child->parent() != item)
                    if (QObject* found = findIn(child, objectName)) return found;
        return nullptr;
    }
    bool shown(const QString& objectName) const {
        auto* item = find<QQuickItem>(objectName);
        return item && item->isVisible();
    }
    // Emits an item's clicked signal, as a click does.
    bool click(const QString& objectName) const {
        QObject* button = find(objectName);
        if (!button || !button->property("visible").toBool() || !button->property("enabled").toBool()) return false;
        return QMetaObject::invokeMethod(button, "clicked");
    }
    // Saves the window under screenshots/Summary/<name>.png in the build directory.
    void screenshot(const QString& name) {
        if (root && root->property("layoutSettled").isValid()) {
            EXPECT_TRUE(waitUntil([this] { return root->property("layoutSettled").toBool(); }, 5000)) << name.toStdString();
        }
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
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
