/*
 * Mirrors a source list model but keeps removed rows, marked as leaving, until they are released
 * by key, so a view can fade them out. Rows hold copies of the source's values, because a leaving
 * row has no source row left to read. Once a source change has been handled, source row n is the
 * n-th row here that is not leaving, and the insert and change handlers translate positions by
 * that rule. Resets, moves and layout changes discard every row, leaving ones included, and copy
 * the source afresh.
 */
#include "LiveWindow/FadingChipList.h"

#include <algorithm>

namespace tx {

FadingChipList::FadingChipList(QObject* parent) : QAbstractListModel(parent) {}

void FadingChipList::setSource(QAbstractItemModel* source) {
    if (m_source == source) return;
    // Without this the old source would keep calling the handlers, and its row numbers would be
    // applied to the new source's rows.
    if (m_source) disconnect(m_source, nullptr, this, nullptr);
    m_source = source;
    if (m_source) {
        connect(m_source, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex&, int first, int last) { onInserted(first, last); });
        connect(m_source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
                [this](const QModelIndex&, int first, int last) { onAboutToBeRemoved(first, last); });
        connect(m_source, &QAbstractItemModel::dataChanged, this, &FadingChipList::onChanged);
        // Wholesale changes are drawn as they are, without fades.
        connect(m_source, &QAbstractItemModel::modelReset, this, &FadingChipList::rebuild);
        connect(m_source, &QAbstractItemModel::rowsMoved, this, &FadingChipList::rebuild);
        connect(m_source, &QAbstractItemModel::layoutChanged, this, &FadingChipList::rebuild);
        connect(m_source, &QObject::destroyed, this, [this] { setSource(nullptr); });
    }
    // Runs before the signal so that listeners already find the new source's rows and roles.
    rebuild();
    emit sourceChanged();
}

int FadingChipList::presentCount() const {
    return int(std::ranges::count_if(m_rows, [](const Row& row) { return !row.leaving; }));
}

void FadingChipList::release(int rowKey) {
    // Looks up by key because indexes shift while a row fades. An unknown key, a repeated release
    // or a row still present changes nothing.
    const auto found = std::ranges::find_if(m_rows, [rowKey](const Row& row) { return row.key == rowKey && row.leaving; });
    if (found == m_rows.end()) return;
    const int index = int(found - m_rows.begin());
    beginRemoveRows({}, index, index);
    m_rows.removeAt(index);
    endRemoveRows();
    emit countChanged();
}

int FadingChipList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant FadingChipList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) return {};
    const Row& row = m_rows.at(index.row());
    if (role == isLeavingRole()) return row.leaving;
    if (role == rowKeyRole()) return row.key;
    return row.values.value(role);
}

QHash<int, QByteArray> FadingChipList::roleNames() const {
    QHash<int, QByteArray> roles = m_sourceRoles;
    roles.insert(isLeavingRole(), "isLeaving");
    roles.insert(rowKeyRole(), "rowKey");
    return roles;
}

// Sits one above the highest source role, and never below 257, so it cannot collide with a source
// role. If the source's highest is 258, leaving becomes 259 and the row key 260; without source
// roles they are 257 and 258.
int FadingChipList::isLeavingRole() const {
    const auto roles = m_sourceRoles.keys();
    return std::max<int>(Qt::UserRole, roles.isEmpty() ? 0 : *std::ranges::max_element(roles)) + 1;
}

int FadingChipList::rowKeyRole() const { return isLeavingRole() + 1; }

// Copies each role the source names, from column 0. The source must be set, and the row must
// already exist in it.
FadingChipList::Row FadingChipList::snapshot(int sourceRow, int key) const {
    Row row{.key = key, .leaving = false, .values = {}};
    const QModelIndex index = m_source->index(sourceRow, 0);
    for (auto role = m_sourceRoles.cbegin(); role != m_sourceRoles.cend(); ++role)
        row.values.insert(role.key(), index.data(role.key()));
    return row;
}

qsizetype FadingChipList::indexOfPresent(int n) const {
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        if (!m_rows[i].leaving && n-- == 0) return i;
    return m_rows.size();
}

void FadingChipList::rebuild() {
    beginResetModel();
    m_rows.clear();
    // Replaced only within a reset, since the numbers of the two added roles depend on it and
    // views read role names again after one.
    m_sourceRoles = m_source ? m_source->roleNames() : QHash<int, QByteArray>{};
    // Keys keep counting up across rebuilds, so a late release meant for a discarded row cannot
    // hit a new one. Without a source the list stays empty.
    for (int i = 0; m_source && i < m_source->rowCount(); ++i) m_rows.append(snapshot(i, m_nextKey++));
    endResetModel();
    emit countChanged();
}

void FadingChipList::onInserted(int first, int last) {
    // After the row before it, so leaving rows ahead of it stay in front.
    const qsizetype at = first == 0 ? 0 : indexOfPresent(first - 1) + 1;
    beginInsertRows({}, int(at), int(at) + last - first);
    for (int i = first; i <= last; ++i) m_rows.insert(at + (i - first), snapshot(i, m_nextKey++));
    endInsertRows();
    emit countChanged();
}

void FadingChipList::onAboutToBeRemoved(int first, int last) {
    for (int n = first; n <= last; ++n) {
        // Marking a row takes it out of the count of present rows, so the
        // next one to mark is always the `first`-th present row.
        const qsizetype index = indexOfPresent(first);
        if (index == m_rows.size()) return;
        m_rows[index].leaving = true;
        // Only the leaving flag is announced; the row stays in the model, so its delegate lives on
        // to play the fade.
        emit dataChanged(this->index(int(index)), this->index(int(index)), {isLeavingRole()});
    }
    emit countChanged();
}

void FadingChipList::onChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    for (int n = topLeft.row(); n <= bottomRight.row(); ++n) {
        const qsizetype index = indexOfPresent(n);
        if (index == m_rows.size()) return;
        // The key is carried over so that a later release still finds this row; a fresh key would
        // make it look like another one.
        m_rows[index] = snapshot(n, m_rows[index].key);
        emit dataChanged(this->index(int(index)), this->index(int(index)));
    }
}

}  // namespace tx
