#pragma once

#include "QmlViewWindow.h"

namespace tx::test {

// One view of the summary module in a real window of its own.
class SummaryWindow : public QmlViewWindow {
public:
    SummaryWindow(const QString& file, const QVariantMap& properties, QSize size = {1100, 860})
        : QmlViewWindow(QStringLiteral("Summary"), file, properties, size) {}

    template <typename T = QObject>
    T* find(const QString& objectName) const {
        return QmlViewWindow::find<T>(objectName);
    }
    // Depth first through object children and the item tree: delegates of a
    // repeater are not its QObject children.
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
    // Waits for a view that reports its layout settled, then saves the window.
    void screenshot(const QString& name) {
        if (root && root->property("layoutSettled").isValid()) {
            EXPECT_TRUE(waitUntil([this] { return root->property("layoutSettled").toBool(); }, 5000)) << name.toStdString();
        }
        for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
        QmlViewWindow::screenshot(name);
    }

protected:
    QObject* lookup(const QString& objectName, const QMetaObject&) const override { return findIn(root.get(), objectName); }
};

}  // namespace tx::test
