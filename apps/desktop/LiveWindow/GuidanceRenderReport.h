#pragma once

#include "Guidance/GuidanceViewModel.h"

#include <QtQml/qqmlregistration.h>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <functional>
#include <optional>

namespace tx {

// The guidance panel's report, keyed by the model's receipt: each receipt is
// reported as drawn once while the panel is on screen, and once more when
// the panel comes back with the same receipt. No receipt, no report.
class GuidanceRenderReport : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(tx::GuidanceViewModel* viewModel READ viewModel WRITE setViewModel NOTIFY viewModelChanged)
    Q_PROPERTY(bool onScreen READ onScreen WRITE setOnScreen NOTIFY onScreenChanged)

public:
    using Clock = std::function<QDateTime()>;

    explicit GuidanceRenderReport(QObject* parent = nullptr);

    GuidanceViewModel* viewModel() const { return m_viewModel; }
    void setViewModel(GuidanceViewModel* viewModel);
    bool onScreen() const { return m_onScreen; }
    void setOnScreen(bool onScreen);
    void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
    void viewModelChanged();
    void onScreenChanged();

private:
    void receiptChanged();
    void report();

    QPointer<GuidanceViewModel> m_viewModel;
    bool m_onScreen = false;
    // The receipt the last report was keyed by.
    std::optional<QUuid> m_key;
    Clock m_clock = [] { return QDateTime::currentDateTimeUtc(); };
};

}  // namespace tx
