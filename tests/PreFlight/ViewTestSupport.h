#pragma once

#include "QmlViewWindow.h"

#include <QJSValue>

namespace tx::test {

// One QML view of the module in a real window of its own.
class LoadedView : public QmlViewWindow {
public:
    LoadedView(const QString& file, const QVariantMap& properties, QSize size = {1000, 640})
        : QmlViewWindow(QStringLiteral("PreFlight"), file, properties, size) {}

    template <typename T = QObject>
    T* find(const QString& objectName) const {
        return QmlViewWindow::find<T>(objectName);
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
    // A QML action that calls `method` on `target` (which stays owned by C++).
    QJSValue action(QObject* target, const char* method) {
        QQmlEngine::setObjectOwnership(target, QQmlEngine::CppOwnership);
        return engine.evaluate(QStringLiteral("(function(t) { return function() { t.%1() } })").arg(QLatin1StringView(method)))
            .call({engine.newQObject(target)});
    }

protected:
    // Looks in the shown step first: a step view that was just replaced may linger.
    QObject* lookup(const QString& objectName, const QMetaObject& type) const override {
        if (QObject* step = currentStep())
            if (QObject* found = findChildOf(step, objectName, type)) return found;
        return findChildOf(root.get(), objectName, type);
    }
};

}  // namespace tx::test
