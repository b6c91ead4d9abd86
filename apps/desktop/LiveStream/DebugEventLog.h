#pragma once

#include "LiveStream/EventRouter.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUuid>

#include <functional>
#include <optional>
#include <utility>

namespace tx {

// One line of the debug event log.
struct DebugEventEntry {
    QUuid id;
    std::optional<QUuid> callID;
    QDateTime timestamp;
    QString typeLabel;
    QString summary;
    std::optional<qint64> sequence;  // intervention updates and releases only
    std::optional<QDateTime> renderedAt;

    bool operator==(const DebugEventEntry&) const = default;

    // (type label, one-line summary) of an event.
    static std::pair<QString, QString> format(const WSInboundEvent& event);
    static std::optional<qint64> sequenceOf(const WSInboundEvent& event);
};

// Diagnostic consumer: keeps the newest 100 events of a call as one-line
// entries, a list model with one role per field, oldest first. Lives on the
// thread that made it (the main thread).
class DebugEventLogViewModel final : public QAbstractListModel, public EventConsuming {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    static constexpr qsizetype kCapacity = 100;

    enum Role {
        IdRole = Qt::UserRole + 1,
        CallIDRole,  // empty without a call
        TimestampRole,
        TypeLabelRole,
        SummaryRole,
        SequenceRole,    // empty but for intervention updates and releases
        RenderedAtRole,  // empty until drawn
    };
    Q_ENUM(Role)

    explicit DebugEventLogViewModel(QObject* parent = nullptr);

    const QList<DebugEventEntry>& entries() const { return m_entries; }
    int count() const { return static_cast<int>(m_entries.size()); }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    std::optional<QUuid> currentCallID;
    std::function<void(const QUuid& id, const QDateTime& timestamp)> onReceipt;

    QCoro::Task<> consume(WSInboundEvent event) override;

signals:
    void countChanged();

private:
    void append(DebugEventEntry entry);

    QList<DebugEventEntry> m_entries;
};

}  // namespace tx
