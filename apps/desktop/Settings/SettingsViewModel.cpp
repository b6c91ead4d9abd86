/*
 * Keeps the settings window's state in step with the stored preferences and the QML panes. The
 * constructor seeds cached values from the preferences and connects to those optional
 * collaborators it was given; the preference setters write to the store and then signal the
 * change. Showing the window refreshes the microphone list and the identity, then takes over a
 * pane request held by the navigator. A request made while the window is hidden waits there, and
 * one made while it is shown is served at once. A change of user id also resets the calendar
 * state.
 */
#include "Settings/SettingsViewModel.h"

#include "Core/SerialExecutor.h"
#include "Platform/BundleInfo.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Settings/LaunchAtLogin.h"
#include "Shell/UpdateAvailabilityModel.h"

#include <chrono>

namespace tx {
namespace {

constexpr std::chrono::milliseconds kDeviceQueryLimit{2000};

}  // namespace

// No device query runs here, so the microphone list stays empty until windowShown() first fills
// it.
SettingsViewModel::SettingsViewModel(Parts parts, QObject* parent)
    : QObject(parent),
      m_preferences(parts.preferences),
      m_navigator(parts.navigator),
      m_updateAvailability(parts.updateAvailability),
      m_updater(parts.updater),
      m_updateChecks(parts.updateChecks),
      m_auth(parts.auth),
      m_identity(std::move(parts.identity)),
      m_credits(parts.credits),
      m_signOut(std::move(parts.signOut)),
      m_deviceQuery(std::move(parts.inputDevices)),
      m_selectedCategory(parts.initialCategory),
      m_selectedMicUID(m_preferences.repMicDeviceUID().value_or(QString())),
      m_backendURLText(m_preferences.backendURLOverride().value_or(QString())),
      m_launchAtLogin(LaunchAtLogin::isEnabled()),
      m_languageSelection(m_preferences.preferredUILanguage().value_or(QStringLiteral("en"))),
      m_calendar(parts.calcomService) {
    // The lambda copies the QPointer, not `this` or a raw pointer, so once the auth object is
    // destroyed it passes null instead of a dangling address.
    if (!m_identity) m_identity = [auth = m_auth] { return RepIdentity::current(auth.data()); };
    if (!m_deviceQuery)
        m_deviceQuery = [] { return SettingsPanes::boundedDeviceQuery(&AudioInputDevices::available, kDeviceQueryLimit); };

    if (m_auth) {
        // The id is recorded before connecting, so a first notification about the same user does
        // not reset the calendar.
        const auto user = m_auth->currentUser();
        m_userID = user ? std::optional(user->id) : std::nullopt;
        connect(m_auth, &AuthStateProviding::currentUserChanged, this, &SettingsViewModel::userMayHaveChanged);
    }
    if (m_updateAvailability)
        connect(m_updateAvailability, &UpdateAvailabilityModel::availableVersionChanged, this,
                &SettingsViewModel::availableVersionChanged);
    if (m_updater)
        connect(m_updater, &platform::SoftwareUpdater::automaticallyChecksForUpdatesChanged, this,
                &SettingsViewModel::automaticallyChecksForUpdatesChanged);
    if (m_credits) connect(m_credits, &CreditsTileProviding::creditsChanged, this, &SettingsViewModel::creditsChanged);
    connect(&m_navigator, &SettingsNavigator::pendingCategoryChanged, this, [this] {
        if (m_windowShown) consumePendingCategory();
    });
}

void SettingsViewModel::setSelectedCategory(SettingsCategory category) {
    if (category == m_selectedCategory) return;
    m_selectedCategory = category;
    emit selectedCategoryChanged();
}

void SettingsViewModel::setSelectedMicUID(const QString& uid) {
    // The empty id means the system default and is stored as no preference. The store is written
    // even when the id equals the cached one; only the signals are skipped then.
    m_preferences.setRepMicDeviceUID(uid.isEmpty() ? std::nullopt : std::optional(uid));
    if (uid == m_selectedMicUID) return;
    m_selectedMicUID = uid;
    emit selectedMicUIDChanged();
    // The menu's marks and the shown name both derive from the selected id, so they must be read
    // again although the device list is the same.
    emit micChoicesChanged();
}

QVariantList SettingsViewModel::micMenuForView() const {
    QVariantList items;
    for (const auto& item : SettingsPanes::micMenu(m_selectedMicUID, m_inputDevices))
        items.append(QVariantMap{
            {QStringLiteral("id"), item.id}, {QStringLiteral("title"), item.title}, {QStringLiteral("marked"), item.marked}});
    return items;
}

void SettingsViewModel::setBackendURLText(const QString& text) {
    const QString trimmed = SettingsPanes::trimmedBackendAddress(text);
    m_preferences.setBackendURLOverride(trimmed.isEmpty() ? std::nullopt : std::optional(trimmed));
    if (text == m_backendURLText) return;
    m_backendURLText = text;
    emit backendURLTextChanged();
}

void SettingsViewModel::setLaunchAtLogin(bool enabled) {
    const bool actual = LaunchAtLogin::setEnabled(enabled);
    // Always notify: a refused change must put the switch back.
    m_launchAtLogin = actual;
    emit launchAtLoginChanged();
}

void SettingsViewModel::setLanguageSelection(const QString& language) {
    // English is stored as no preference, and the constructor reads no preference back as "en".
    // Any other code, such as "de", is stored as it is.
    m_preferences.setPreferredUILanguage(language == QLatin1String("en") ? std::nullopt : std::optional(language));
    if (language == m_languageSelection) return;
    m_languageSelection = language;
    emit languageSelectionChanged();
}

QVariantList SettingsViewModel::languageOptions() {
    return {QVariantMap{{QStringLiteral("value"), QStringLiteral("en")}, {QStringLiteral("label"), QStringLiteral("English")}},
            QVariantMap{{QStringLiteral("value"), QStringLiteral("de")}, {QStringLiteral("label"), QStringLiteral("Deutsch")}}};
}

QString SettingsViewModel::appVersion() {
    // A missing entry, or one that is not a string, gives "0.0.0".
    const QVariant version = platform::mainBundleInfo().value(QStringLiteral("CFBundleShortVersionString"));
    return version.typeId() == QMetaType::QString ? version.toString() : QStringLiteral("0.0.0");
}

bool SettingsViewModel::updateAvailable() const {
    return m_updateAvailability && m_updateAvailability->availableVersion().has_value();
}

QString SettingsViewModel::availableVersionText() const {
    return m_updateAvailability ? m_updateAvailability->availableVersionText() : QString();
}

bool SettingsViewModel::automaticallyChecksForUpdates() const { return m_updater && m_updater->automaticallyChecksForUpdates(); }

void SettingsViewModel::setAutomaticallyChecksForUpdates(bool enabled) {
    if (m_updater) m_updater->setAutomaticallyChecksForUpdates(enabled);
}

void SettingsViewModel::checkForUpdates(QWindow* window) {
    if (m_updateChecks) m_updateChecks->check(window);
}

TileState<CreditBalanceResponse> SettingsViewModel::credits() const {
    return m_credits ? m_credits->credits() : TileState<CreditBalanceResponse>::loading();
}

QVariant SettingsViewModel::creditsPillForView() const {
    const auto pill = SettingsPanes::pillContent(credits());
    if (!pill) return {};
    return QVariantMap{{QStringLiteral("label"), pill->label},
                       {QStringLiteral("text"), pill->text},
                       {QStringLiteral("fill"), pill->fill},
                       {QStringLiteral("border"), pill->border}};
}

void SettingsViewModel::signOut() {
    // Nothing here awaits the task, so the outcome of the sign-out does not come back to this
    // model.
    if (m_signOut) startDetached(m_signOut());
}

void SettingsViewModel::windowShown() {
    m_windowShown = true;
    // Runs synchronously: the default query can hold the caller for up to 2000 ms, after which the
    // list is empty.
    m_inputDevices = m_deviceQuery();
    emit micChoicesChanged();
    // The window outlives sign-in changes; the account chip reads them afresh.
    emit identityChanged();
    consumePendingCategory();
}

void SettingsViewModel::windowHidden() { m_windowShown = false; }

void SettingsViewModel::consumePendingCategory() {
    const auto pending = m_navigator.pendingCategory();
    if (!pending) return;
    setSelectedCategory(*pending);
    // Cleared even when the pane was already selected; otherwise the same request would be served
    // again at the next showing.
    m_navigator.setPendingCategory(std::nullopt);
}

void SettingsViewModel::userMayHaveChanged() {
    const auto user = m_auth ? m_auth->currentUser() : std::nullopt;
    const std::optional<QString> userID = user ? std::optional(user->id) : std::nullopt;
    // Ids are compared, not whole users: a changed name under the same id keeps the calendar
    // state, while signing out turns an id into none and resets it.
    if (userID != m_userID) {
        m_userID = userID;
        m_calendar.resetForUserChange();
    }
    // Sent even for an unchanged id, because the name or email may differ.
    emit identityChanged();
}

}  // namespace tx
