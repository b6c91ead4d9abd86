// A remote control for the application's windows, for the end-to-end test
// only: it is linked into the application in builds with tests, and it does
// nothing unless TX_AUTOMATION_SOCKET names the socket to listen on.
//
// Why it is safe: it listens on a Unix-domain socket, never on a network
// port, so nothing outside this machine can reach it; the socket is made with
// user-only access inside a directory that must belong to this user and be
// closed to everybody else (the test's private temporary directory), or it is
// not made at all. Whoever can connect is this same user, who could already
// attach a debugger to this process or read its files: the control gives no
// one a right they lack. It clicks and types as a user would, reads shown
// items' properties and saves pictures of the windows.
//
// Protocol: one command a line, its fields separated by tabs; one answer a
// line, "ok" or "error", a tab and a text.
//   find <objectName>                  the item is shown
//   click <objectName>                 a left click on its centre (the first one on screen)
//   clickText <text>                   a click on the shown item with that text (a menu
//                                      entry is chosen as the keyboard chooses it)
//   type <objectName> <text>           a click on the field, then the keys of <text>
//   property <objectName> <property>   the property's value as text
//   grab <objectName> <file.png>       saves the window that shows the item
//   close <objectName>                 closes the window that shows the item
//   key <sequence>                     presses and releases keys, as QKeySequence spells
//                                      them ("Tab", "Shift+Tab", "Ctrl+Q"), in the window
//                                      that has the keyboard
//   text <characters>                  types the characters, a key each, in the window that
//                                      has the keyboard
//   focus                              the names of the item with the keyboard focus and of
//                                      the named items around it, innermost first
//   ring                               "shown" when a focus ring is drawn around the item
//                                      with the keyboard focus, else "none"
//   names                              the names of every shown item (diagnostics)

#include <QByteArray>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMouseEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>

#include <functional>

#include <unistd.h>

namespace {

struct Found {
    QQuickWindow* window = nullptr;
    QQuickItem* item = nullptr;
};

// Depth first over shown items only (a hidden subtree shows nothing to a
// user), the last child first: an open menu or popup is found before what
// it covers.
QQuickItem* findIn(QQuickItem* root, const std::function<bool(QQuickItem*)>& matches) {
    const QList<QQuickItem*> children = root->childItems();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        QQuickItem* child = *it;
        if (!child->isVisible() || child->opacity() <= 0) continue;
        if (matches(child)) return child;
        if (QQuickItem* found = findIn(child, matches)) return found;
    }
    return nullptr;
}

Found find(const std::function<bool(QQuickItem*)>& matches) {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        auto* quick = qobject_cast<QQuickWindow*>(window);
        if (!quick || !quick->isVisible()) continue;
        if (QQuickItem* item = findIn(quick->contentItem(), matches)) return {quick, item};
    }
    return {};
}

Found findNamed(const QString& name) {
    return find([&name](QQuickItem* item) { return item->objectName() == name; });
}

// What a click can reach: the item's centre inside its window. A start bar
// sliding out below the window's edge still shows its copy of the start
// controls for a moment; a click sent there reaches nothing.
bool onScreen(QQuickItem* item) {
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return item->window() && QRectF(QPointF(0, 0), QSizeF(item->window()->size())).contains(centre);
}

void collectNames(QQuickItem* root, QStringList& names) {
    for (QQuickItem* child : root->childItems()) {
        if (!child->isVisible() || child->opacity() <= 0) continue;
        if (!child->objectName().isEmpty()) names.append(child->objectName());
        collectNames(child, names);
    }
}

void click(const Found& found) {
    const QPointF local = found.item->mapToScene(QPointF(found.item->width() / 2, found.item->height() / 2));
    const QPointF global = found.window->mapToGlobal(local);
    for (const QEvent::Type type : {QEvent::MouseMove, QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
        QMouseEvent event(type, local, local, global, button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(found.window, &event);
    }
}

// The field a user types into: the item itself or the first editable item in it.
QQuickItem* editable(QQuickItem* item) {
    if (item->flags().testFlag(QQuickItem::ItemAcceptsInputMethod)) return item;
    return findIn(item, [](QQuickItem* child) { return child->flags().testFlag(QQuickItem::ItemAcceptsInputMethod); });
}

// The item with the keyboard focus and its named ancestors.
QStringList focusNames() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    QStringList names;
    for (QQuickItem* item = window ? window->activeFocusItem() : nullptr; item; item = item->parentItem())
        if (!item->objectName().isEmpty()) names.append(item->objectName());
    return names;
}

// A focus ring drawn inside the focused item: a ring is on screen only while
// its control has the focus and its window shows where the focus is.
bool focusRingShown() {
    auto* window = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow());
    QQuickItem* focused = window ? window->activeFocusItem() : nullptr;
    return focused && findIn(focused, [](QQuickItem* item) {
               return QLatin1String(item->metaObject()->className()).startsWith(QLatin1String("WarmFocusRing"));
           });
}

QString answer(const QStringList& command) {
    const QString verb = command.value(0);
    const auto notShown = [&] { return QStringLiteral("error\tnot shown: ") + command.value(1); };
    if (verb == QLatin1String("focus")) return QStringLiteral("ok\t") + focusNames().join(QLatin1Char(','));
    if (verb == QLatin1String("ring")) return focusRingShown() ? QStringLiteral("ok\tshown") : QStringLiteral("ok\tnone");
    if (verb == QLatin1String("names")) {
        QStringList names;
        for (QWindow* window : QGuiApplication::topLevelWindows())
            if (auto* quick = qobject_cast<QQuickWindow*>(window); quick && quick->isVisible())
                collectNames(quick->contentItem(), names);
        return QStringLiteral("ok\t") + names.join(QLatin1Char(','));
    }
    if (command.size() < 2) return QStringLiteral("error\tmissing argument");
    // Keys go in through the window system's entry, so shortcuts see them as they see typed ones.
    if (verb == QLatin1String("key") || verb == QLatin1String("text")) {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) return QStringLiteral("error\tno window has the keyboard");
        if (verb == QLatin1String("text")) {
            for (const QChar character : command[1]) QTest::keyClick(window, character.toLatin1());
            return QStringLiteral("ok\t");
        }
        const QKeySequence keys(command[1]);
        if (keys.isEmpty()) return QStringLiteral("error\tnot a key sequence: ") + command[1];
        QTest::keySequence(window, keys);
        return QStringLiteral("ok\t");
    }
    if (verb == QLatin1String("clickText")) {
        const Found found =
            find([&](QQuickItem* item) { return item->property("text").toString() == command[1] && onScreen(item); });
        if (!found.item) return notShown();
        // A menu lays out its entries on the frame after it opens: a click
        // sent at once can land on the entry next to the one meant.
        if (found.item->inherits("QQuickMenuItem")) {
            if (!found.item->isEnabled()) return QStringLiteral("error\tnot enabled: ") + command[1];
            QMetaObject::invokeMethod(found.item, "triggered");
            return QStringLiteral("ok\t");
        }
        click(found);
        return QStringLiteral("ok\t");
    }
    const Found found = findNamed(command[1]);
    if (!found.item) return notShown();
    if (verb == QLatin1String("find")) return QStringLiteral("ok\t");
    if (verb == QLatin1String("click")) {
        const Found reachable = find([&](QQuickItem* item) { return item->objectName() == command[1] && onScreen(item); });
        if (!reachable.item) return QStringLiteral("error\tnot on screen: ") + command[1];
        click(reachable);
        return QStringLiteral("ok\t");
    }
    if (verb == QLatin1String("close")) {
        found.window->close();
        return QStringLiteral("ok\t");
    }
    if (command.size() < 3) return QStringLiteral("error\tmissing argument");
    if (verb == QLatin1String("type")) {
        QQuickItem* field = editable(found.item);
        if (!field) return QStringLiteral("error\tnothing to type into");
        click({found.window, field});
        for (const QChar character : command[2]) {
            for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
                QKeyEvent event(type, 0, Qt::NoModifier, QString(character));
                QCoreApplication::sendEvent(field, &event);
            }
        }
        return QStringLiteral("ok\t");
    }
    if (verb == QLatin1String("property")) {
        const QVariant value = found.item->property(command[2].toUtf8().constData());
        if (!value.isValid()) return QStringLiteral("error\tno property ") + command[2];
        return QStringLiteral("ok\t") + value.toString().replace(QLatin1Char('\n'), QLatin1Char(' '));
    }
    if (verb == QLatin1String("grab")) {
        if (!found.window->grabWindow().save(command[2])) return QStringLiteral("error\tcannot write ") + command[2];
        return QStringLiteral("ok\t");
    }
    return QStringLiteral("error\tunknown command ") + verb;
}

// Only a directory of this user's that nobody else may enter holds the socket.
bool isPrivateDirectory(const QString& path) {
    const QFileInfo directory(path);
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                        QFileDevice::WriteOther | QFileDevice::ExeOther;
    return directory.isDir() && !directory.isSymLink() && directory.ownerId() == ::getuid() &&
           !(directory.permissions() & others);
}

void startAutomation() {
    const QString path = qEnvironmentVariable("TX_AUTOMATION_SOCKET");
    if (path.isEmpty()) return;
    if (!isPrivateDirectory(QFileInfo(path).absolutePath())) {
        qWarning("automation: %s is not in a private directory of this user; not listening", qPrintable(path));
        return;
    }
    auto* server = new QLocalServer(QCoreApplication::instance());
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(path)) {
        qWarning("automation: cannot listen on %s: %s", qPrintable(path), qPrintable(server->errorString()));
        return;
    }
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* socket = server->nextPendingConnection()) {
            QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).chopped(1);
                    socket->write(answer(line.split(QLatin1Char('\t'))).toUtf8() + '\n');
                }
            });
        }
    });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(startAutomation)
