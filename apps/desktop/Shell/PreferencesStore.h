#pragma once

#include "Core/UserDefaults.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <map>
#include <memory>
#include <optional>

class QSettings;

namespace tx {

// One passed pre-flight check of a seat on one machine.
struct PreFlightPassRecord {
    QString seatID;
    QString deviceFingerprint;
    QDateTime passedAt;  // whole seconds survive storage
    bool operator==(const PreFlightPassRecord&) const = default;
};

// A user's passes, one per seat, keyed by the record's seat ID.
using PreFlightPassMap = std::map<QString, PreFlightPassRecord>;

// Compact JSON with member names in ascending order and whole-second UTC dates:
// {"<seat>":{"deviceFingerprint":"…","passedAt":"2025-03-04T09:15:00Z","seatID":"<seat>"}}
// None when a date has no such form (invalid, or outside years 0000-9999): written,
// it would make the whole map unreadable.
std::optional<QByteArray> encodePassMap(const PreFlightPassMap& passes);
// None for anything malformed: one bad record spoils the whole map.
std::optional<PreFlightPassMap> decodePassMap(const QByteArray& json);

// The remembered call-application choice.
struct PersistedCaptureTarget {
    enum class Kind { App, MicOnly };
    Kind kind = Kind::MicOnly;
    std::optional<QString> bundleID;
    QString displayName;
    std::optional<QString> appBundlePath;

    static PersistedCaptureTarget app(std::optional<QString> bundleID, QString displayName,
                                      std::optional<QString> appBundlePath) {
        return {Kind::App, std::move(bundleID), std::move(displayName), std::move(appBundlePath)};
    }
    static PersistedCaptureTarget micOnly() { return {}; }
    bool operator==(const PersistedCaptureTarget&) const = default;
};

// Every user choice that outlives a launch, and the per-user pre-flight passes
// and welcome flags. Main thread only; no operation fails.
class PreferencesStoring {
public:
    virtual ~PreferencesStoring() = default;

    virtual std::optional<QUuid> lastSelectedScriptID() const = 0;
    virtual void setLastSelectedScriptID(const std::optional<QUuid>& id) = 0;
    virtual std::optional<QString> repMicDeviceUID() const = 0;
    virtual void setRepMicDeviceUID(const std::optional<QString>& uid) = 0;
    virtual std::optional<QString> backendURLOverride() const = 0;
    virtual void setBackendURLOverride(const std::optional<QString>& url) = 0;
    virtual std::optional<QString> preferredUILanguage() const = 0;
    virtual void setPreferredUILanguage(const std::optional<QString>& language) = 0;
    virtual std::optional<PersistedCaptureTarget> captureTarget() const = 0;
    virtual void setCaptureTarget(const std::optional<PersistedCaptureTarget>& target) = 0;

    // This user's passes recorded with the given fingerprint, by seat ID ascending.
    virtual QList<PreFlightPassRecord> preFlightPasses(const QString& clerkUserID,
                                                       const QString& currentDeviceFingerprint) const = 0;
    // Inserts the record, or replaces the earlier pass of its seat.
    virtual void setPreFlightPass(const PreFlightPassRecord& record, const QString& clerkUserID) = 0;
    virtual void removePreFlightPass(const QString& clerkUserID, const QString& seatID) = 0;
    virtual bool hasSeenWelcome(const QString& clerkUserID) const = 0;
    virtual void setWelcomeSeen(const QString& clerkUserID) = 0;
};

// The store over the user's settings file. Keeps no copies: every read goes to
// the settings, so writes by anyone else over the same settings show at once.
class UserDefaultsPreferencesStore final : public PreferencesStoring {
public:
    explicit UserDefaultsPreferencesStore(QSettings& defaults) : m_defaults(defaults) {}

    // The settings key for a per-user value: the prefix and the user ID as
    // spelled. QSettings reads "/" and "\" as group separators, so those two
    // (and "%", to keep the mapping one-to-one) are percent-encoded.
    static QString userKey(const char* prefix, const QString& clerkUserID);

    std::optional<QUuid> lastSelectedScriptID() const override;
    void setLastSelectedScriptID(const std::optional<QUuid>& id) override;
    std::optional<QString> repMicDeviceUID() const override { return string(userDefaults::kRepMicDeviceUID); }
    void setRepMicDeviceUID(const std::optional<QString>& uid) override {
        setOptionalString(uid, userDefaults::kRepMicDeviceUID);
    }
    std::optional<QString> backendURLOverride() const override { return string(userDefaults::kBackendURLOverride); }
    void setBackendURLOverride(const std::optional<QString>& url) override {
        setOptionalString(url, userDefaults::kBackendURLOverride);
    }
    std::optional<QString> preferredUILanguage() const override { return string(userDefaults::kPreferredUILanguage); }
    void setPreferredUILanguage(const std::optional<QString>& language) override {
        setOptionalString(language, userDefaults::kPreferredUILanguage);
    }
    std::optional<PersistedCaptureTarget> captureTarget() const override;
    void setCaptureTarget(const std::optional<PersistedCaptureTarget>& target) override;

    QList<PreFlightPassRecord> preFlightPasses(const QString& clerkUserID,
                                               const QString& currentDeviceFingerprint) const override;
    void setPreFlightPass(const PreFlightPassRecord& record, const QString& clerkUserID) override;
    void removePreFlightPass(const QString& clerkUserID, const QString& seatID) override;
    bool hasSeenWelcome(const QString& clerkUserID) const override;
    void setWelcomeSeen(const QString& clerkUserID) override;

private:
    std::optional<QString> string(const QString& key) const;
    void setOptionalString(const std::optional<QString>& value, const QString& key);
    std::optional<QString> string(const char* key) const { return string(QLatin1String(key)); }
    void setOptionalString(const std::optional<QString>& value, const char* key) { setOptionalString(value, QLatin1String(key)); }
    PreFlightPassMap rawPreFlightPasses(const QString& clerkUserID) const;
    void writePreFlightPasses(const PreFlightPassMap& passes, const QString& clerkUserID);

    QSettings& m_defaults;
};

}  // namespace tx
