#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace tx {

// The call application picked for a call; used to find its processes again
// after a capture restart.
struct CaptureTarget {
    // Process 0 with its one-element list: the PID list is never empty.
    CaptureTarget() : CaptureTarget(0) {}
    // An absent or empty `originalPIDs` becomes the one-element list of `originalPID`.
    CaptureTarget(qint32 originalPID, std::optional<QList<qint32>> originalPIDs = std::nullopt,
                  std::optional<QString> bundleIdentifier = std::nullopt, std::optional<QString> name = std::nullopt,
                  std::optional<QString> appBundlePath = std::nullopt);

    qint32 originalPID = 0;
    QList<qint32> originalPIDs;
    std::optional<QString> bundleIdentifier;
    std::optional<QString> name;
    std::optional<QString> appBundlePath;

    bool operator==(const CaptureTarget&) const = default;
};

// Why the call-application capture is restarted.
enum class RestartTrigger { SilentZeros, ArrivalTimeout, RouteChanged, BackendStarvation, IoProcStall };

QString rawValue(RestartTrigger trigger);
std::optional<RestartTrigger> restartTriggerFromRawValue(const QString& raw);

// "[812, 815]": the bracketed, comma-separated form used in logs.
QString formatProcessIDs(const QList<qint32>& processIDs);

}  // namespace tx
