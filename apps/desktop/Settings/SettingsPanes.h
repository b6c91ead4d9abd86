#pragma once

#include "Audio/Pulse/AudioInputDevices.h"
#include "Backend/SeatWireTypes.h"
#include "Core/TileState.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

namespace tx {

// What the Credits pane reads of the home screen model: its credits tile,
// observed. The home model provides it; the settings window never reloads it.
class CreditsTileProviding : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual TileState<CreditBalanceResponse> credits() const = 0;

signals:
    void creditsChanged();
};

// The threshold pill of the Credits pane.
struct CreditsPill {
    QString label;  // drawn upper-case
    QColor text;    // also the dot
    QColor fill;
    QColor border;
    bool operator==(const CreditsPill&) const = default;
};

namespace SettingsPanes {

// "AM" for "anna maria schmidt"; "·" when there is no word.
QString initials(const QString& name);
// The balance as the Credits pane shows it ("—" while unknown).
QString balanceText(const TileState<CreditBalanceResponse>& credits);
std::optional<CreditsPill> pillContent(const TileState<CreditBalanceResponse>& credits);

// The microphone trigger's text: the selected device's name, or "System Default".
QString selectedMicName(const QString& selectedMicUID, const QList<AudioInputDevice>& devices);

struct MicMenuItem {
    QString id;  // "" for the system default
    QString title;
    bool marked = false;
    bool operator==(const MicMenuItem&) const = default;
};
QList<MicMenuItem> micMenu(const QString& selectedMicUID, const QList<AudioInputDevice>& devices);

// The backend address as stored: trimmed of spaces and tabs only.
QString trimmedBackendAddress(const QString& text);

// Runs a device query on a thread of its own and waits at most `limit` for
// it; a query that has not answered by then counts as an empty list.
QList<AudioInputDevice> boundedDeviceQuery(std::function<QList<AudioInputDevice>()> query, std::chrono::milliseconds limit);

}  // namespace SettingsPanes
}  // namespace tx
