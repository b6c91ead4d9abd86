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

// What every one of them shares: the work starts once the view is complete,
// starts afresh whenever what it works on changes, and ends with the view.
class ViewBoundTask : public QObject, public QQmlParserStatus {
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
public:
    ~ViewBoundTask() override;
    void classBegin() override {}
    void componentComplete() override;

protected:
    using QObject::QObject;
    // Cancels the running work and starts it again if the view is complete.
    void restart();

private:
    virtual void start(const CancelToken& cancel) = 0;
    CancelToken m_cancel;
    bool m_complete = false;
};

// The home screen's loading pass, restarted each time the screen is built,
// and the permission re-read whenever the application becomes active.
class HomeScreenTask : public ViewBoundTask {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::HomeViewModel* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit HomeScreenTask(QObject* parent = nullptr);
    HomeViewModel* model() const { return m_model; }
    void setModel(HomeViewModel* model);

signals:
    void modelChanged();

private:
    void start(const CancelToken& cancel) override;
    QPointer<HomeViewModel> m_model;
};

// The call setup card's tasks: the call-application poll and the script list load.
class CallSetupCardTasks : public ViewBoundTask {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::CaptureTargetViewModel* capture READ capture WRITE setCapture NOTIFY modelsChanged)
    Q_PROPERTY(tx::ScriptSelectionViewModel* scripts READ scripts WRITE setScripts NOTIFY modelsChanged)
public:
    explicit CallSetupCardTasks(QObject* parent = nullptr);
    CaptureTargetViewModel* capture() const { return m_capture; }
    void setCapture(CaptureTargetViewModel* capture);
    ScriptSelectionViewModel* scripts() const { return m_scripts; }
    void setScripts(ScriptSelectionViewModel* scripts);

signals:
    void modelsChanged();

private:
    void start(const CancelToken& cancel) override;
    QPointer<CaptureTargetViewModel> m_capture;
    QPointer<ScriptSelectionViewModel> m_scripts;
};

// The chosen script's preview, reloaded whenever the choice changes.
class ScriptPreviewTask : public ViewBoundTask {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::ScriptSelectionViewModel* scripts READ scripts WRITE setScripts NOTIFY scriptsChanged)
public:
    explicit ScriptPreviewTask(QObject* parent = nullptr);
    ScriptSelectionViewModel* scripts() const { return m_scripts; }
    void setScripts(ScriptSelectionViewModel* scripts);

signals:
    void scriptsChanged();

private:
    void start(const CancelToken& cancel) override;
    QPointer<ScriptSelectionViewModel> m_scripts;
    QMetaObject::Connection m_selectionWatch;
};

}  // namespace tx
