#include "Settings/SettingsScene.h"

#include "Core/Logging.h"

#include <QQmlComponent>
#include <QQmlEngine>

namespace tx {

SettingsScene::SettingsScene(QQmlEngine& engine, SettingsViewModel& model, QObject* parent) : QObject(parent) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Talvoranex/Settings/SettingsWindow.qml")));
    QObject* created = component.createWithInitialProperties({{QStringLiteral("model"), QVariant::fromValue(&model)}});
    m_window = qobject_cast<QQuickWindow*>(created);
    if (!m_window) {
        delete created;
        static const Logger logger("settings");
        logger.error(QStringLiteral("Settings window failed to load: %1").arg(component.errorString()));
    }
}

SettingsScene::~SettingsScene() { delete m_window.data(); }

void SettingsScene::openSettings() {
    if (m_window) QMetaObject::invokeMethod(m_window, "openSettings");
}

}  // namespace tx
