#pragma once

#include <QByteArray>
#include <QString>

namespace tx::platform::crash {

// Installs handlers for the fatal signals that write a record of the crash to
// `path` (signal, thread, user, return addresses and the process's memory
// map) with async-signal-safe calls only, then let the signal end the process.
void installSignalWriter(const QString& path);
void removeSignalWriter();
// The user ID the record carries; empty for none. Cut to 255 bytes.
void setCrashUser(const QByteArray& userID);

}  // namespace tx::platform::crash
