#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractAnimation>
#include <QPointer>
#include <QQuickItem>

#include <vector>

namespace tx {

// Fades the transcript's entering words and turn headers in, all on one
// animation that touches only what is still entering. Animation objects of
// each word's and turn's own were made and dropped all through a long call,
// and the holes they left kept the heap growing.
class TranscriptEntrances final : public QAbstractAnimation {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit TranscriptEntrances(QObject* parent = nullptr);

    int duration() const override { return -1; }
    // Takes `item`'s opacity from where it stands to 1, linearly, over
    // `durationMs`. An item destroyed on the way is dropped.
    Q_INVOKABLE void fadeIn(QQuickItem* item, int durationMs);
    int enteringCount() const { return int(m_entering.size()); }

protected:
    void updateCurrentTime(int currentTime) override;

private:
    struct Entrance {
        QPointer<QQuickItem> item;
        qreal from = 0;
        int startedAt = 0;
        int durationMs = 0;
    };
    std::vector<Entrance> m_entering;
};

}  // namespace tx
