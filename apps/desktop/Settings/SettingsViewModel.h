/*
 * Presents the settings window's state to QML as properties and invokable actions. Preference
 * values are cached in members, while identity, credits and update state are read through to their
 * sources at each call, so a binding is only as fresh as the last notify signal. The window is
 * expected to call windowShown() and windowHidden() in turn, since these decide when devices are
 * read and when a pending pane request is served. Collaborators passed as pointers are optional,
 * and each use of them checks for null.
 */
#pragma once

#include "Platform/Auth/AuthState.h"
#include "Platform/SoftwareUpdate/SoftwareUpdater.h"
#include "Settings/CalendarSettingsViewModel.h"
#include "Settings/SettingsNavigator.h"
#include "Settings/SettingsPanes.h"
#include "Shell/PreferencesStore.h"
#include "Shell/RepIdentity.h"
#include "Shell/UpdateAvailabilityModel.h"
#include "Shell/UpdateCheckRequests.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>

namespace tx {

// The settings window's own state and what it hands each pane. Every change
// of a bound control is written through to the preferences at once.
class SettingsViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(
        tx::SettingsCategory selectedCategory READ selectedCategory WRITE setSelectedCategory NOTIFY selectedCategoryChanged)
    Q_PROPERTY(QString selectedMicUID READ selectedMicUID WRITE setSelectedMicUID NOTIFY selectedMicUIDChanged)
    // [{id, title, marked}] with "System Default" first.
    Q_PROPERTY(QVariantList micMenu READ micMenuForView NOTIFY micChoicesChanged)
    Q_PROPERTY(QString selectedMicName READ selectedMicName NOTIFY micChoicesChanged)
    Q_PROPERTY(QString backendURLText READ backendURLText WRITE setBackendURLText NOTIFY backendURLTextChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(QString languageSelection READ languageSelection WRITE setLanguageSelection NOTIFY languageSelectionChanged)
    Q_PROPERTY(QVariantList languageOptions READ languageOptions CONSTANT)
    Q_PROPERTY(tx::CalendarSettingsViewModel* calendar READ calendar CONSTANT)
    Q_PROPERTY(QString appVersion READ appVersion CONSTANT)
    Q_PROPERTY(bool updateAvailable READ updateAvailable NOTIFY availableVersionChanged)
    Q_PROPERTY(QString availableVersion READ availableVersionText NOTIFY availableVersionChanged)
    Q_PROPERTY(bool hasUpdater READ hasUpdater CONSTANT)
    // The rep's update checks; the window's own dialog shows their answers.
    Q_PROPERTY(tx::UpdateCheckRequests* updateChecks READ updateChecks CONSTANT)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE setAutomaticallyChecksForUpdates NOTIFY
                   automaticallyChecksForUpdatesChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY identityChanged)
    Q_PROPERTY(QString greetingName READ greetingName NOTIFY identityChanged)
    Q_PROPERTY(QString initials READ initials NOTIFY identityChanged)
    Q_PROPERTY(QString avatarLetter READ avatarLetter NOTIFY identityChanged)
    Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY identityChanged)
    Q_PROPERTY(QString email READ email NOTIFY identityChanged)
    Q_PROPERTY(QString balanceText READ balanceText NOTIFY creditsChanged)
    // {label, text, fill, border}, or null without a pill.
    Q_PROPERTY(QVariant creditsPill READ creditsPillForView NOTIFY creditsChanged)
public:
    using SignOutAction = std::function<QCoro::Task<>()>;
    using DeviceQuery = std::function<QList<AudioInputDevice>()>;

    // None of these objects becomes owned by the view model. `preferences` and `navigator` are
    // kept as plain references and must outlive it; the pointers are held as QPointers and may go
    // away earlier.
    struct Parts {
        PreferencesStoring& preferences;
        CalcomConnectionServicing& calcomService;
        SettingsNavigator& navigator;
        UpdateAvailabilityModel* updateAvailability = nullptr;
        platform::SoftwareUpdater* updater = nullptr;
        // Where the pane's checks go; without it they do nothing.
        UpdateCheckRequests* updateChecks = nullptr;
        // Tells of sign-in, sign-out and a change of user.
        AuthStateProviding* auth = nullptr;
        // Default: the authentication client's current user.
        RepIdentityProvider identity;
        // The home screen model's credits tile; `loading` without one.
        CreditsTileProviding* credits = nullptr;
        // The session controller's sign-out; nothing happens without one.
        SignOutAction signOut;
        // Default: the sound server's input devices, waited for at most 2 s.
        DeviceQuery inputDevices;
        // Only the starting pane; a request pending in the navigator replaces it at the first
        // windowShown().
        SettingsCategory initialCategory = SettingsCategory::General;
    };

    explicit SettingsViewModel(Parts parts, QObject* parent = nullptr);

    SettingsCategory selectedCategory() const { return m_selectedCategory; }
    void setSelectedCategory(SettingsCategory category);

    // Empty for the system default.
    const QString& selectedMicUID() const { return m_selectedMicUID; }
    void setSelectedMicUID(const QString& uid);
    // The result of the query at the last windowShown(); devices plugged in since then are not in
    // it.
    const QList<AudioInputDevice>& inputDevices() const { return m_inputDevices; }
    QVariantList micMenuForView() const;
    QString selectedMicName() const { return SettingsPanes::selectedMicName(m_selectedMicUID, m_inputDevices); }

    // The text as last typed, which may carry outer spaces that the stored override lacks.
    const QString& backendURLText() const { return m_backendURLText; }
    void setBackendURLText(const QString& text);
    // What the system reported after the last attempt, not what was asked for.
    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);
    const QString& languageSelection() const { return m_languageSelection; }
    void setLanguageSelection(const QString& language);
    static QVariantList languageOptions();

    // Points to a member, so it is valid only as long as this object.
    CalendarSettingsViewModel* calendar() { return &m_calendar; }
    static QString appVersion();

    bool updateAvailable() const;
    QString availableVersionText() const;
    bool hasUpdater() const { return m_updater != nullptr; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);
    UpdateCheckRequests* updateChecks() const { return m_updateChecks; }
    // A user-initiated check, answered over `window`.
    Q_INVOKABLE void checkForUpdates(QWindow* window);

    // Asks the provider anew at each call and caches nothing, so the name, initials and email
    // getters below each fetch their own copy. Bindings read them again only on identityChanged.
    RepIdentity identity() const { return m_identity(); }
    QString displayName() const { return identity().displayName(); }
    QString greetingName() const { return identity().greetingName(); }
    // Built from the greeting name, whereas avatarLetter() uses the display name, so the two need
    // not start with the same letter.
    QString initials() const { return SettingsPanes::initials(greetingName()); }
    // "anna" gives "A"; an empty display name gives an empty string, not a placeholder.
    QString avatarLetter() const { return displayName().left(1).toUpper(); }
    // Tells a missing address from an empty one, which email() alone cannot: it returns an empty
    // string for both.
    bool hasEmail() const { return identity().email.has_value(); }
    QString email() const { return identity().email.value_or(QString()); }

    TileState<CreditBalanceResponse> credits() const;
    // Goes through credits(), so without a credits tile it formats the loading state.
    QString balanceText() const { return SettingsPanes::balanceText(credits()); }
    QVariant creditsPillForView() const;

    Q_INVOKABLE void signOut();

    // The window was shown: read the devices afresh, then serve a pane request.
    Q_INVOKABLE void windowShown();
    Q_INVOKABLE void windowHidden();
    // Does nothing without a pending request. It does not check whether the window is shown; that
    // is left to the caller.
    void consumePendingCategory();

signals:
    void selectedCategoryChanged();
    void selectedMicUIDChanged();
    // Covers both inputs of the menu and the shown name: the device list and the selected id.
    void micChoicesChanged();
    void backendURLTextChanged();
    // Sent after each attempt, even when the value stays the same.
    void launchAtLoginChanged();
    void languageSelectionChanged();
    void availableVersionChanged();
    void automaticallyChecksForUpdatesChanged();
    // Sent at each showing of the window and at each notice from the auth object, whether or not a
    // value differs.
    void identityChanged();
    void creditsChanged();

private:
    void userMayHaveChanged();

    // Must stay declared before the cached preference values below: members are initialised in
    // declaration order, and their initialisers read through this reference.
    PreferencesStoring& m_preferences;
    SettingsNavigator& m_navigator;
    // QPointers turn null when their object is destroyed, which the null checks at each use rely
    // on.
    QPointer<UpdateAvailabilityModel> m_updateAvailability;
    QPointer<platform::SoftwareUpdater> m_updater;
    QPointer<UpdateCheckRequests> m_updateChecks;
    QPointer<AuthStateProviding> m_auth;
    // Not empty after construction, since the constructor installs a default; identity() calls it
    // unchecked. The same holds for m_deviceQuery, whereas m_signOut may stay empty and is tested
    // before use.
    RepIdentityProvider m_identity;
    QPointer<CreditsTileProviding> m_credits;
    SignOutAction m_signOut;
    DeviceQuery m_deviceQuery;

    SettingsCategory m_selectedCategory;
    QString m_selectedMicUID;
    QList<AudioInputDevice> m_inputDevices;
    QString m_backendURLText;
    bool m_launchAtLogin = false;
    // "en" also stands for no stored preference.
    QString m_languageSelection;
    CalendarSettingsViewModel m_calendar;
    // The id last seen by the constructor or userMayHaveChanged(); none when signed out or without
    // an auth object. It exists to tell a new user from a mere update of the same one.
    std::optional<QString> m_userID;
    // While false, a navigator request is left pending for windowShown().
    bool m_windowShown = false;
};

}  // namespace tx
