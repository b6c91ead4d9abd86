#pragma once

#include "Core/Cancellation.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>

namespace tx {

// The screen-bound tasks of the home views. The models own the work; a view
// holds one of these, and its destruction (the view left the window)
// cancels the task, so nothing outlives the screen that asked for it.

// The home screen's loading pass, restarted each time the screen is built,
// and the permission re-read whenever the application becomes active.
class HomeScreenTask : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::HomeViewModel* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit HomeScreenTask(QObject* parent = nullptr);
    ~HomeScreenTask() override;
    HomeViewModel* model() const { return m_model; }
    void setModel(HomeViewModel* model);
    void classBegin() override {}
    void componentComplete() override;

signals:
    void modelChanged();

private:
    void restart();
    QPointer<HomeViewModel> m_model;
    CancelToken m_cancel;
    bool m_complete = false;
};

// The call setup card's tasks: the call-application poll and the script list load.
class CallSetupCardTasks : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::CaptureTargetViewModel* capture READ capture WRITE setCapture NOTIFY modelsChanged)
    Q_PROPERTY(tx::ScriptSelectionViewModel* scripts READ scripts WRITE setScripts NOTIFY modelsChanged)
public:
    explicit CallSetupCardTasks(QObject* parent = nullptr);
    ~CallSetupCardTasks() override;
    CaptureTargetViewModel* capture() const { return m_capture; }
    void setCapture(CaptureTargetViewModel* capture);
    ScriptSelectionViewModel* scripts() const { return m_scripts; }
    void setScripts(ScriptSelectionViewModel* scripts);
    void classBegin() override {}
    void componentComplete() override;

signals:
    void modelsChanged();

private:
    void restart();
    QPointer<CaptureTargetViewModel> m_capture;
    QPointer<ScriptSelectionViewModel> m_scripts;
    CancelToken m_cancel;
    bool m_complete = false;
};

// The chosen script's preview, reloaded whenever the choice changes.
class ScriptPreviewTask : public QObject, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(tx::ScriptSelectionViewModel* scripts READ scripts WRITE setScripts NOTIFY scriptsChanged)
public:
    explicit ScriptPreviewTask(QObject* parent = nullptr);
    ~ScriptPreviewTask() override;
    ScriptSelectionViewModel* scripts() const { return m_scripts; }
    void setScripts(ScriptSelectionViewModel* scripts);
    void classBegin() override {}
    void componentComplete() override;

signals:
    void scriptsChanged();

private:
    void restart();
    QPointer<ScriptSelectionViewModel> m_scripts;
    QMetaObject::Connection m_selectionWatch;
    CancelToken m_cancel;
    bool m_complete = false;
};

}  // namespace tx
