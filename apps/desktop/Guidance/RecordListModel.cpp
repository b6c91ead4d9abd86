/*
 * Turns the properties of a gadget type into model roles, so that a subclass only has to supply
 * its rows. Role numbers follow property order, and data() and roleNames() must number them alike.
 */
#include "RecordListModel.h"

#include <QMetaProperty>

namespace tx {
namespace {
constexpr int kRecordRole = Qt::UserRole;
constexpr int kFirstPropertyRole = Qt::UserRole + 1;
}  // namespace

RecordListModel::RecordListModel(const QMetaObject& gadget, QObject* parent) : QAbstractListModel(parent), m_gadget(gadget) {}

int RecordListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RecordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size()) return {};
    const qsizetype row = index.row();
    if (role == kRecordRole) return rowValue(row);
    // With three properties, Qt::UserRole + 1 to + 3 map to properties 0 to 2, and + 4 is the
    // first role passed on to extraData().
    const int property = role - kFirstPropertyRole;
    if (property >= 0 && property < m_gadget.propertyCount()) return m_gadget.property(property).readOnGadget(rowAddress(row));
    return extraData(row, role);
}

QHash<int, QByteArray> RecordListModel::roleNames() const {
    QHash<int, QByteArray> roles{{kRecordRole, QByteArrayLiteral("record")}};
    for (int i = 0; i < m_gadget.propertyCount(); ++i) roles.insert(kFirstPropertyRole + i, m_gadget.property(i).name());
    roles.insert(extraRoles());
    return roles;
}

QVariant RecordListModel::get(int row) const {
    if (row < 0 || row >= size()) return {};
    return rowValue(row);
}

int RecordListModel::firstExtraRole() const { return kFirstPropertyRole + m_gadget.propertyCount(); }

void RecordListModel::notifyRowChanged(qsizetype row) {
    const QModelIndex changed = index(int(row));
    // Without a role list the signal covers every role of the row, the extra ones included.
    emit dataChanged(changed, changed);
}

}  // namespace tx
