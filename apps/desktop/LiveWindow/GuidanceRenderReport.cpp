/*
 * Tells the guidance model which receipt was drawn: both setters and the model's own signal lead
 * to report(), which passes the receipt on if the panel is on screen.
 */
#include "LiveWindow/GuidanceRenderReport.h"

namespace tx {

GuidanceRenderReport::GuidanceRenderReport(QObject* parent) : QObject(parent) {}

void GuidanceRenderReport::setViewModel(GuidanceViewModel* viewModel) {
    if (m_viewModel == viewModel) return;
    if (m_viewModel) disconnect(m_viewModel, nullptr, this, nullptr);
    m_viewModel = viewModel;
    if (m_viewModel) connect(m_viewModel, &GuidanceViewModel::receiptIDChanged, this, &GuidanceRenderReport::receiptChanged);
    emit viewModelChanged();
    report();
}

void GuidanceRenderReport::setOnScreen(bool onScreen) {
    if (m_onScreen == onScreen) return;
    m_onScreen = onScreen;
    emit onScreenChanged();
    report();
}

void GuidanceRenderReport::receiptChanged() {
    // The model signals every update; only a different receipt starts anew.
    if (m_viewModel && m_viewModel->receiptID() != m_key) report();
}

void GuidanceRenderReport::report() {
    // Recorded even while off screen, so further signals with the same receipt are ignored; it is
    // setOnScreen(true) that then reports it.
    m_key = m_viewModel ? m_viewModel->receiptID() : std::nullopt;
    if (!m_onScreen || !m_key) return;
    m_viewModel->noteRendered(m_key, m_clock());
}

}  // namespace tx
