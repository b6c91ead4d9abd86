#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <optional>

namespace tx {

// The seven panes of the settings window, in sidebar order.
namespace SettingsCategories {
Q_NAMESPACE
QML_NAMED_ELEMENT(SettingsCategory)
enum class SettingsCategory { General, Account, Credits, Audio, Calendar, SoftwareUpdate, Advanced };
Q_ENUM_NS(SettingsCategory)
}  // namespace SettingsCategories
using SettingsCategories::SettingsCategory;

inline constexpr SettingsCategory kAllSettingsCategories[] = {
    SettingsCategory::General,  SettingsCategory::Account,        SettingsCategory::Credits,  SettingsCategory::Audio,
    SettingsCategory::Calendar, SettingsCategory::SoftwareUpdate, SettingsCategory::Advanced,
};

// The one object through which another window asks the settings window for a
// pane: the requester sets the pane, then opens the window; the settings
// window selects it and clears the request. Main thread only.
class SettingsNavigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made once at start-up")
    Q_PROPERTY(bool hasPendingCategory READ hasPendingCategory NOTIFY pendingCategoryChanged)
public:
    explicit SettingsNavigator(std::optional<SettingsCategory> pendingCategory = std::nullopt, QObject* parent = nullptr)
        : QObject(parent), m_pendingCategory(pendingCategory) {}

    const std::optional<SettingsCategory>& pendingCategory() const { return m_pendingCategory; }
    void setPendingCategory(std::optional<SettingsCategory> category) {
        // Every write is a change: the same request twice must switch twice.
        m_pendingCategory = category;
        emit pendingCategoryChanged();
    }
    bool hasPendingCategory() const { return m_pendingCategory.has_value(); }
    Q_INVOKABLE void request(tx::SettingsCategory category) { setPendingCategory(category); }

signals:
    void pendingCategoryChanged();

private:
    std::optional<SettingsCategory> m_pendingCategory;
};

}  // namespace tx
