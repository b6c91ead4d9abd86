#pragma once

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace tx::test {

// The answer to an update check as one window shows it.
class UpdateCheckAnswer {
public:
    explicit UpdateCheckAnswer(QQuickWindow& window) : m_window(window) {}

    // The window's answer dialog; none before the window has built it.
    QObject* dialog() const {
        for (QObject* object : m_window.findChildren<QObject*>())
            if (object->inherits("QQuickDialog")) return object;
        return nullptr;
    }
    bool isOpen() const {
        const QObject* shown = dialog();
        return shown && shown->property("visible").toBool();
    }
    // Waits until the answer is open in the middle of the window, its message
    // laid out on its card and the keyboard on its default button.
    ::testing::AssertionResult waitShown(int timeoutMs = 5000) const {
        QString missing;
        if (waitUntil([&] { return (missing = whatIsMissing()).isEmpty(); }, timeoutMs)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << missing.toStdString();
    }
    QString message() const { return text("updateCheckMessage"); }
    QString acceptLabel() const { return text("updateCheckAcceptButton"); }

private:
    // Empty once the answer shows as it should.
    QString whatIsMissing() const {
        if (!isOpen()) return QStringLiteral("no answer is open");
        if (focused() != QLatin1String("updateCheckAcceptButton"))
            return QStringLiteral("the keyboard is on \"%1\", not on the default button").arg(focused());
        const QRectF card = sceneRect(dialog()->property("background").value<QQuickItem*>());
        const QRectF text = sceneRect(item("updateCheckMessage"));
        const QPointF middle(m_window.width() / 2.0, m_window.height() / 2.0);
        if ((card.center() - middle).manhattanLength() > 2)
            return QStringLiteral("the card's middle is at %1,%2, the window's at %3,%4")
                .arg(card.center().x())
                .arg(card.center().y())
                .arg(middle.x())
                .arg(middle.y());
        if (text.isEmpty() || !card.contains(text)) return QStringLiteral("the message is not on the card");
        return {};
    }
    QQuickItem* item(const char* name) const {
        QObject* shown = dialog();
        return shown ? shown->findChild<QQuickItem*>(name) : nullptr;
    }
    QString text(const char* name) const {
        const QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    QString focused() const { return m_window.activeFocusItem() ? m_window.activeFocusItem()->objectName() : QString(); }
    static QRectF sceneRect(const QQuickItem* shown) { return shown ? shown->mapRectToScene(shown->boundingRect()) : QRectF(); }

    QQuickWindow& m_window;
};

// A visible button by its label, wherever the window draws it (menus included).
inline QQuickItem* shownButton(QQuickItem* under, const QString& label) {
    for (QQuickItem* child : under->childItems()) {
        if (!child->isVisible()) continue;
        if (child->inherits("QQuickAbstractButton") && child->property("text").toString() == label) return child;
        if (QQuickItem* found = shownButton(child, label)) return found;
    }
    return nullptr;
}

// "Check for Updates…" chosen from the window's application menu with the pointer.
inline void chooseCheckForUpdates(QQuickWindow& window) {
    const auto click = [&](QQuickItem* target) {
        QTest::mouseClick(&window, Qt::LeftButton, {}, target->mapToScene(target->boundingRect().center()).toPoint());
    };
    QQuickItem* menu = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (menu = shownButton(window.contentItem(), "Talvoranex")) != nullptr; }));
    click(menu);
    QQuickItem* command = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (command = shownButton(window.contentItem(), "Check for Updates\u2026")) != nullptr; }));
    click(command);
}

}  // namespace tx::test
