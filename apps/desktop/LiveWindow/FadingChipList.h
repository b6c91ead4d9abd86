#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QPointer>

namespace tx {

// The chips of a strip as drawn: the rows of `source` in order, and, until
// their delegate releases them, the rows it removed, marked `isLeaving` and
// kept where they were so they can fade out. Every row carries the source's
// roles and a `rowKey` that stays with it while rows come and go.
class FadingChipList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QAbstractItemModel* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(int presentCount READ presentCount NOTIFY countChanged)
public:
    explicit FadingChipList(QObject* parent = nullptr);

    QAbstractItemModel* source() const { return m_source; }
    void setSource(QAbstractItemModel* source);
    int count() const { return int(m_rows.size()); }
    // The rows still in the source.
    int presentCount() const;

    // Drops a leaving row once its fade has ended; other rows stay.
    Q_INVOKABLE void release(int rowKey);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void sourceChanged();
    void countChanged();

private:
    struct Row {
        int key = 0;
        bool leaving = false;
        QHash<int, QVariant> values;
    };

    int isLeavingRole() const;
    int rowKeyRole() const;
    Row snapshot(int sourceRow, int key) const;
    // Index in m_rows of the n-th row still in the source, or the end.
    qsizetype indexOfPresent(int n) const;
    void rebuild();
    void onInserted(int first, int last);
    void onAboutToBeRemoved(int first, int last);
    void onChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);

    QPointer<QAbstractItemModel> m_source;
    QHash<int, QByteArray> m_sourceRoles;
    QList<Row> m_rows;
    int m_nextKey = 1;
};

}  // namespace tx
