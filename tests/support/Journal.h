#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QString>
#include <QStringList>

namespace tx::test {

// What happened, in order, noted from any thread.
struct Journal {
    QMutex mutex;
    QStringList lines;
    void add(const QString& line) {
        QMutexLocker lock(&mutex);
        lines.append(line);
    }
    QStringList read() {
        QMutexLocker lock(&mutex);
        return lines;
    }
};

}  // namespace tx::test
