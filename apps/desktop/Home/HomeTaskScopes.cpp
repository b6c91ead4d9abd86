#include "HomeTaskScopes.h"

#include "Core/SerialExecutor.h"
#include "Home/CaptureTargetViewModel.h"
#include "Home/HomeViewModel.h"
#include "Home/ScriptSelectionViewModel.h"

#include <QGuiApplication>

namespace tx {

HomeScreenTask::HomeScreenTask(QObject* parent) : QObject(parent) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive && m_model) m_model->refreshLocalState();
    });
}

HomeScreenTask::~HomeScreenTask() { m_cancel.cancel(); }

void HomeScreenTask::setModel(HomeViewModel* model) {
    if (m_model == model) return;
    m_model = model;
    emit modelChanged();
    restart();
}

void HomeScreenTask::componentComplete() {
    m_complete = true;
    restart();
}

void HomeScreenTask::restart() {
    m_cancel.cancel();
    m_cancel = CancelToken();
    if (m_complete && m_model) startDetached(m_model->run(m_cancel));
}

CallSetupCardTasks::CallSetupCardTasks(QObject* parent) : QObject(parent) {}

CallSetupCardTasks::~CallSetupCardTasks() { m_cancel.cancel(); }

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

void CallSetupCardTasks::componentComplete() {
    m_complete = true;
    restart();
}

void CallSetupCardTasks::restart() {
    m_cancel.cancel();
    m_cancel = CancelToken();
    if (!m_complete) return;
    if (m_capture) startDetached(m_capture->pollLoop(m_cancel));
    if (m_scripts) startDetached(m_scripts->load(m_cancel));
}

ScriptPreviewTask::ScriptPreviewTask(QObject* parent) : QObject(parent) {}

ScriptPreviewTask::~ScriptPreviewTask() { m_cancel.cancel(); }

void ScriptPreviewTask::setScripts(ScriptSelectionViewModel* scripts) {
    if (m_scripts == scripts) return;
    disconnect(m_selectionWatch);
    m_scripts = scripts;
    if (scripts)
        m_selectionWatch =
            connect(scripts, &ScriptSelectionViewModel::selectedScriptIDChanged, this, &ScriptPreviewTask::restart);
    emit scriptsChanged();
    restart();
}

void ScriptPreviewTask::componentComplete() {
    m_complete = true;
    restart();
}

void ScriptPreviewTask::restart() {
    m_cancel.cancel();
    m_cancel = CancelToken();
    if (m_complete && m_scripts) startDetached(m_scripts->loadPreview(m_cancel));
}

}  // namespace tx
