#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QMetaObject>

namespace tx {

// A list of Q_GADGET records for the views: one role per record property
// plus "record" for the whole value. Changes reach the views row by row.
class RecordListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by a guidance model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return static_cast<int>(size()); }
    // The whole record of a row, or nothing outside the list.
    Q_INVOKABLE QVariant get(int row) const;

signals:
    void countChanged();

protected:
    RecordListModel(const QMetaObject& gadget, QObject* parent);

    virtual qsizetype size() const = 0;
    virtual const void* rowAddress(qsizetype row) const = 0;
    virtual QVariant rowValue(qsizetype row) const = 0;
    // Roles a subclass adds after the record's own.
    virtual QHash<int, QByteArray> extraRoles() const { return {}; }
    virtual QVariant extraData(qsizetype /*row*/, int /*role*/) const { return {}; }
    int firstExtraRole() const;

    void notifyRowChanged(qsizetype row);

private:
    const QMetaObject& m_gadget;
};

// The list of one record type. Writes compare with what is shown, so
// replacing the whole list signals only the rows that differ.
template <typename T>
class RecordList : public RecordListModel {
public:
    explicit RecordList(QObject* parent = nullptr) : RecordListModel(T::staticMetaObject, parent) {}

    const QList<T>& rows() const { return m_rows; }
    const T& at(qsizetype row) const { return m_rows.at(row); }

    void assign(QList<T> rows) {
        const qsizetype common = std::min(rows.size(), m_rows.size());
        for (qsizetype i = 0; i < common; ++i) {
            if (m_rows[i] == rows[i]) continue;
            m_rows[i] = rows[i];
            notifyRowChanged(i);
        }
        if (rows.size() < m_rows.size()) {
            beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
            m_rows.resize(rows.size());
            endRemoveRows();
            emit countChanged();
        } else if (rows.size() > m_rows.size()) {
            beginInsertRows({}, int(m_rows.size()), int(rows.size() - 1));
            m_rows.append(rows.sliced(m_rows.size()));
            endInsertRows();
            emit countChanged();
        }
    }
    void replace(qsizetype row, T value) {
        m_rows[row] = std::move(value);
        notifyRowChanged(row);
    }
    void append(T value) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size()));
        m_rows.append(std::move(value));
        endInsertRows();
        emit countChanged();
    }
    void removeAt(qsizetype row) {
        beginRemoveRows({}, int(row), int(row));
        m_rows.removeAt(row);
        endRemoveRows();
        emit countChanged();
    }
    void clear() { assign({}); }

protected:
    qsizetype size() const override { return m_rows.size(); }
    const void* rowAddress(qsizetype row) const override { return &m_rows[row]; }
    QVariant rowValue(qsizetype row) const override { return QVariant::fromValue(m_rows[row]); }

    QList<T> m_rows;
};

}  // namespace tx
