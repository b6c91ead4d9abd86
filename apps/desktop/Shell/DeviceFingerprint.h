#pragma once

#include <QString>
#include <QStringList>

namespace tx {

// Identifies this machine: the lower-case hex SHA-256 of its machine ID.
struct DeviceFingerprint {
    static QString current();
    // The first readable, non-empty ID of `sources`, else "unknown-device", hashed.
    static QString fromSources(const QStringList& sources);
    static QString hash(const QString& machineID);
    static const QStringList& machineIDSources();  // /etc/machine-id, /var/lib/dbus/machine-id
};

}  // namespace tx
