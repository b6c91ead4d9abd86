#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractAnimation>
#include <QPointer>
#include <QQuickItem>

#include <vector>

namespace tx {

// Fades entering transcript words in, all on one animation that touches
// only the words still entering. An animation object of each word's own
// was made and dropped with every word of a long call, and the holes they
// left kept the heap growing.
class WordEntrances final : public QAbstractAnimation {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    explicit WordEntrances(QObject* parent = nullptr);

    int duration() const override { return -1; }
    // Takes `word`'s opacity from where it stands to 1, linearly, over
    // `durationMs`. A word destroyed on the way is dropped.
    Q_INVOKABLE void fadeIn(QQuickItem* word, int durationMs);
    int enteringCount() const { return int(m_entering.size()); }

protected:
    void updateCurrentTime(int currentTime) override;

private:
    struct Entrance {
        QPointer<QQuickItem> word;
        qreal from = 0;
        int startedAt = 0;
        int durationMs = 0;
    };
    std::vector<Entrance> m_entering;
};

}  // namespace tx
