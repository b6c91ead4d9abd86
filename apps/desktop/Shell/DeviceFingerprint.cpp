/*
 * Reads the machine ID from the first source that yields one and returns its SHA-256 as 64 hex
 * digits, so callers never get the raw ID or an empty text.
 */
#include "Shell/DeviceFingerprint.h"

#include <QCryptographicHash>
#include <QFile>

namespace tx {

const QStringList& DeviceFingerprint::machineIDSources() {
    static const QStringList sources{QStringLiteral("/etc/machine-id"), QStringLiteral("/var/lib/dbus/machine-id")};
    return sources;
}

QString DeviceFingerprint::current() { return fromSources(machineIDSources()); }

QString DeviceFingerprint::fromSources(const QStringList& sources) {
    for (const QString& path : sources) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) continue;
        // The file holds the ID on one line; the line break is not part of it.
        const QString id = QString::fromUtf8(file.readLine(256)).trimmed();
        // A file that is empty or holds only blanks counts like an unreadable one: the next source
        // is tried.
        if (!id.isEmpty()) return hash(id);
    }
    // Machines without a readable ID all share this one fingerprint.
    return hash(QStringLiteral("unknown-device"));
}

QString DeviceFingerprint::hash(const QString& machineID) {
    return QString::fromLatin1(QCryptographicHash::hash(machineID.toUtf8(), QCryptographicHash::Sha256).toHex());
}

}  // namespace tx
