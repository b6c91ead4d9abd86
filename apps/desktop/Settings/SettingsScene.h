#pragma once

#include "Settings/SettingsViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

namespace tx {

// The settings window of the process: made once, hidden, at start-up; closing
// it only hides it, so its pane and its calendar flow survive until it is
// opened again. Other windows open it through openSettings().
class SettingsScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
public:
    SettingsScene(QQmlEngine& engine, SettingsViewModel& model, QObject* parent = nullptr);
    ~SettingsScene() override;

    // None when the window's QML could not be loaded (the reason is logged).
    QQuickWindow* window() const { return m_window; }

    // The open-settings action: shows the window, or brings it to the front.
    Q_INVOKABLE void openSettings();

private:
    QPointer<QQuickWindow> m_window;
};

}  // namespace tx
