#pragma once

#include "Settings/SettingsViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>

class QQmlEngine;

namespace tx {

// The settings window of the process: built on its first opening, not at
// start-up (its QML is a large part of the first frame's cost); closing it
// only hides it, so its pane and its calendar flow survive until it is
// opened again. Other windows open it through openSettings(); Ctrl+, opens
// it from any window of the process.
class SettingsScene : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
public:
    SettingsScene(QQmlEngine& engine, SettingsViewModel& model, QObject* parent = nullptr);
    ~SettingsScene() override;

    // None before the first opening, and when the window's QML could not be
    // loaded (the reason is logged).
    QQuickWindow* window() const { return m_window; }

    // The open-settings action: builds the window the first time, then shows
    // it or brings it to the front, centred over the main window.
    Q_INVOKABLE void openSettings();
    // The window the settings window opens over (its transient parent).
    void setMainWindow(QWindow* window) { m_mainWindow = window; }

private:
    void build();

    QQmlEngine& m_engine;
    SettingsViewModel& m_model;
    QPointer<QQuickWindow> m_window;
    QPointer<QWindow> m_mainWindow;
};

}  // namespace tx
