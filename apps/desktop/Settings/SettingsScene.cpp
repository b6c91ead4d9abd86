#include "Settings/SettingsScene.h"

#include "Core/Logging.h"

#include <QKeySequence>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QShortcut>

namespace tx {

SettingsScene::SettingsScene(QQmlEngine& engine, SettingsViewModel& model, QObject* parent)
    : QObject(parent), m_engine(engine), m_model(model) {
    // Lives with the scene, not the window: it must work before the window exists.
    new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this, this, &SettingsScene::openSettings, Qt::ApplicationShortcut);
}

SettingsScene::~SettingsScene() { delete m_window.data(); }

void SettingsScene::openSettings() {
    if (!m_window) build();
    if (!m_window) return;
    // Over the main window, wherever it is, each time it opens from hidden:
    // nothing of a previous position is kept.
    if (m_mainWindow && !m_window->isVisible()) {
        m_window->setTransientParent(m_mainWindow);
        const QRect main = m_mainWindow->geometry();
        m_window->setPosition(main.x() + (main.width() - m_window->width()) / 2,
                              main.y() + (main.height() - m_window->height()) / 2);
    }
    QMetaObject::invokeMethod(m_window, "openSettings");
}

void SettingsScene::build() {
    QQmlComponent component(&m_engine, QUrl(QStringLiteral("qrc:/Talvoranex/Settings/SettingsWindow.qml")));
    // Qt 6.4 crashes making an object of a component that failed to load.
    QObject* created = component.isReady()
                           ? component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&m_model)}})
                           : nullptr;
    m_window = qobject_cast<QQuickWindow*>(created);
    if (!m_window) {
        delete created;
        static const Logger logger("settings");
        logger.error(QStringLiteral("Settings window failed to load: %1").arg(component.errorString()));
        return;
    }
    // Closed, it hands the keyboard back to the main window: not every
    // window manager does, and without one nothing would have it.
    connect(m_window, &QWindow::visibleChanged, this, [this](bool visible) {
        if (!visible && m_mainWindow && m_mainWindow->isVisible()) m_mainWindow->requestActivate();
    });
}

}  // namespace tx
