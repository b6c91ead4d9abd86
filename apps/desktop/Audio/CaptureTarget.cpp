/*
 * Builds the description of the picked call application and converts restart triggers and process
 * IDs to text. The constructor ensures that there is a process ID to fall back on, and the trigger
 * names go both ways through one table.
 */
#include "CaptureTarget.h"

#include <QStringList>

#include <array>
#include <utility>

namespace tx {

// PID 812 with an empty list gives {812}; with {815, 816} the list is kept as it is, and 812 is
// not added.
CaptureTarget::CaptureTarget(qint32 originalPID, std::optional<QList<qint32>> originalPIDs,
                             std::optional<QString> bundleIdentifier, std::optional<QString> name,
                             std::optional<QString> appBundlePath)
    : originalPID(originalPID),
      originalPIDs(originalPIDs && !originalPIDs->isEmpty() ? *originalPIDs : QList<qint32>{originalPID}),
      bundleIdentifier(std::move(bundleIdentifier)),
      name(std::move(name)),
      appBundlePath(std::move(appBundlePath)) {}

namespace {
constexpr std::array<std::pair<RestartTrigger, const char*>, 5> kTriggers{{
    {RestartTrigger::SilentZeros, "silentZeros"},
    {RestartTrigger::ArrivalTimeout, "arrivalTimeout"},
    {RestartTrigger::RouteChanged, "routeChanged"},
    {RestartTrigger::BackendStarvation, "backendStarvation"},
    {RestartTrigger::IoProcStall, "ioProcStall"},
}};
}  // namespace

QString rawValue(RestartTrigger trigger) {
    for (const auto& [value, raw] : kTriggers)
        if (value == trigger) return QString::fromLatin1(raw);
    return {};
}

std::optional<RestartTrigger> restartTriggerFromRawValue(const QString& raw) {
    for (const auto& [value, text] : kTriggers)
        if (raw == QLatin1String(text)) return value;
    // Matching is exact and case-sensitive; other text gives no trigger.
    return std::nullopt;
}

// An empty list gives "[]".
QString formatProcessIDs(const QList<qint32>& processIDs) {
    QStringList parts;
    for (qint32 pid : processIDs) parts.append(QString::number(pid));
    return QLatin1Char('[') + parts.join(QLatin1String(", ")) + QLatin1Char(']');
}

}  // namespace tx
