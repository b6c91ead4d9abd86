/*
 * Ties the models' coroutines to the lifetime of QML objects by means of one cancel token per run.
 * componentComplete and each setter that changes a model lead to restart(), which cancels the old
 * token and passes a new one to the subclass's start(). The coroutines are started detached, so
 * the token is what this code stops them with.
 */
#include "HomeTaskScopes.h"

#include "Core/SerialExecutor.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"

#include <QGuiApplication>

namespace tx {

ViewBoundTask::~ViewBoundTask() { m_cancel.cancel(); }

void ViewBoundTask::componentComplete() {
    m_complete = true;
    restart();
}

void ViewBoundTask::restart() {
    m_cancel.cancel();
    // The next run needs a token of its own, as the old one has just been cancelled.
    m_cancel = CancelToken();
    // Models set while QML is still building the object stop here; the work then starts from
    // componentComplete.
    if (m_complete) start(m_cancel);
}

HomeScreenTask::HomeScreenTask(QObject* parent) : ViewBoundTask(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_model) m_model->refreshLocalState();
    });
}

void HomeScreenTask::setModel(HomeViewModel* model) {
    if (m_model == model) return;
    m_model = model;
    emit modelChanged();
    restart();
}

void HomeScreenTask::start(const CancelToken& cancel) {
    if (m_model) startDetached(m_model->run(cancel));
}

CallSetupCardTasks::CallSetupCardTasks(QObject* parent) : ViewBoundTask(parent) {}

void CallSetupCardTasks::setCapture(CaptureTargetViewModel* capture) {
    if (m_capture == capture) return;
    m_capture = capture;
    emit modelsChanged();
    restart();
}

void CallSetupCardTasks::setScripts(ScriptSelectionViewModel* scripts) {
    if (m_scripts == scripts) return;
    m_scripts = scripts;
    emit modelsChanged();
    restart();
}

void CallSetupCardTasks::start(const CancelToken& cancel) {
    // Both tasks share the token, so replacing either model restarts the poll and the load
    // together.
    if (m_capture) startDetached(m_capture->pollLoop(cancel));
    if (m_scripts) startDetached(m_scripts->load(cancel));
}

ScriptPreviewTask::ScriptPreviewTask(QObject* parent) : ViewBoundTask(parent) {}

void ScriptPreviewTask::setScripts(ScriptSelectionViewModel* scripts) {
    if (m_scripts == scripts) return;
    // Otherwise the previous model's selection changes would keep restarting the preview.
    disconnect(m_selectionWatch);
    m_scripts = scripts;
    if (scripts)
        m_selectionWatch =
            connect(scripts, &ScriptSelectionViewModel::selectedScriptIDChanged, this, &ScriptPreviewTask::restart);
    emit scriptsChanged();
    restart();
}

void ScriptPreviewTask::start(const CancelToken& cancel) {
    if (m_scripts) startDetached(m_scripts->loadPreview(cancel));
}

}  // namespace tx
