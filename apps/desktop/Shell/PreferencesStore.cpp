/*
 * Maps typed preferences to QSettings entries and back. Passes take a longer path: a user's whole
 * map is one JSON text under a per-user key, so each change reads the map, alters it and writes it
 * back. Reading turns missing or malformed values into none or an empty map instead of reporting
 * an error. The stored map holds passes from any machine; the fingerprint filter is applied only
 * when preFlightPasses() reads them.
 */
#include "Shell/PreferencesStore.h"

#include "Core/IsoDate.h"
#include "Core/Json.h"
#include "Core/Uuid.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <algorithm>

namespace tx {

using namespace userDefaults;
namespace {

// All three members must be present as strings and the date must parse; otherwise there is no
// record, and decodePassMap() then rejects the whole map.
std::optional<PreFlightPassRecord> decodeRecord(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const auto seatID = json::string(object, QLatin1StringView("seatID"));
    const auto fingerprint = json::string(object, QLatin1StringView("deviceFingerprint"));
    const auto passedAt = json::string(object, QLatin1StringView("passedAt"));
    if (!seatID || !fingerprint || !passedAt) return std::nullopt;
    const auto date = parseInternetDate(*passedAt, Fraction::Without);
    if (!date) return std::nullopt;
    return PreFlightPassRecord{*seatID, *fingerprint, *date};
}

}  // namespace

std::optional<QByteArray> encodePassMap(const PreFlightPassMap& passes) {
    // QJsonObject keeps its members sorted by name, which gives the ascending order.
    QJsonObject map;
    for (const auto& [seat, record] : passes) {
        const QString passedAt = formatInternetDate(record.passedAt, Fraction::Without);
        // The text is parsed again with the same settings decodeRecord() uses, so nothing is
        // written that could not be read back. One failing date rejects the whole map, not just
        // its record.
        if (!record.passedAt.isValid() || !parseInternetDate(passedAt, Fraction::Without)) return std::nullopt;
        map.insert(seat, QJsonObject{
                             {QStringLiteral("seatID"), record.seatID},
                             {QStringLiteral("deviceFingerprint"), record.deviceFingerprint},
                             {QStringLiteral("passedAt"), passedAt},
                         });
    }
    return QJsonDocument(map).toJson(QJsonDocument::Compact);
}

std::optional<PreFlightPassMap> decodePassMap(const QByteArray& json) {
    const auto object = json::parseObject(json);
    if (!object) return std::nullopt;
    PreFlightPassMap passes;
    for (auto it = object->constBegin(); it != object->constEnd(); ++it) {
        auto record = decodeRecord(it.value());
        if (!record) return std::nullopt;
        // The key is the JSON member's name; the record keeps its own seatID, and the two are not
        // compared.
        passes.emplace(it.key(), std::move(*record));
    }
    return passes;
}

// For example, "a/b%" becomes "a%2Fb%25" after the prefix. If "%" stayed as it is, the IDs "a/"
// and "a%2F" would share one key. Changing this mapping would cut users off from the values
// already stored under their old keys.
QString UserDefaultsPreferencesStore::userKey(const char* prefix, const QString& clerkUserID) {
    QString escaped;
    escaped.reserve(clerkUserID.size());
    for (const QChar c : clerkUserID) {
        if (c == u'%')
            escaped += QLatin1String("%25");
        else if (c == u'/')
            escaped += QLatin1String("%2F");
        else if (c == u'\\')
            escaped += QLatin1String("%5C");
        else
            escaped += c;
    }
    return QLatin1String(prefix) + escaped;
}

std::optional<QString> UserDefaultsPreferencesStore::string(const QString& key) const {
    const QVariant value = m_defaults.value(key);
    // A value of another type counts as absent and is not converted to text.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

// None and the empty text both remove the key, so an empty value reads back as none.
void UserDefaultsPreferencesStore::setOptionalString(const std::optional<QString>& value, const QString& key) {
    if (!value || value->isEmpty())
        m_defaults.remove(key);
    else
        m_defaults.setValue(key, *value);
}

std::optional<QUuid> UserDefaultsPreferencesStore::lastSelectedScriptID() const {
    const auto text = string(kLastSelectedScriptID);
    // Text that is not a UUID reads as no selection.
    return text ? parseUuid(*text) : std::nullopt;
}

void UserDefaultsPreferencesStore::setLastSelectedScriptID(const std::optional<QUuid>& id) {
    setOptionalString(id ? std::optional(uuidUpper(*id)) : std::nullopt, kLastSelectedScriptID);
}

std::optional<PersistedCaptureTarget> UserDefaultsPreferencesStore::captureTarget() const {
    const auto kind = string(kCaptureTargetKind);
    if (kind == QLatin1String("micOnly")) return PersistedCaptureTarget::micOnly();
    // A missing kind also ends here, since an empty optional differs from every text.
    if (kind != QLatin1String("app")) return std::nullopt;
    const auto displayName = string(kCaptureTargetDisplayName);
    // The display name is the one detail an app target cannot lack; the bundle ID and the path may
    // be none.
    if (!displayName) return std::nullopt;
    return PersistedCaptureTarget::app(string(kCaptureTargetBundleID), *displayName, string(kCaptureTargetAppPath));
}

void UserDefaultsPreferencesStore::setCaptureTarget(const std::optional<PersistedCaptureTarget>& target) {
    const QString kindKey = QLatin1String(kCaptureTargetKind);
    if (target && target->kind == PersistedCaptureTarget::Kind::App) {
        m_defaults.setValue(kindKey, QStringLiteral("app"));
        // If the new app has no bundle ID, this removes the one stored for the previous app; the
        // path below works the same way.
        setOptionalString(target->bundleID, kCaptureTargetBundleID);
        // Written directly, because setOptionalString() would drop an empty name and
        // captureTarget() would then read the app target as none.
        m_defaults.setValue(QLatin1String(kCaptureTargetDisplayName), target->displayName);
        setOptionalString(target->appBundlePath, kCaptureTargetAppPath);
        return;
    }
    if (target)
        m_defaults.setValue(kindKey, QStringLiteral("micOnly"));
    else
        m_defaults.remove(kindKey);
    // Reached for mic-only and for none: neither has app details, so those of an earlier app are
    // cleared.
    for (const char* key : {kCaptureTargetBundleID, kCaptureTargetDisplayName, kCaptureTargetAppPath})
        m_defaults.remove(QLatin1String(key));
}

// Returns the passes of all machines, unfiltered, so that the methods that write the map back keep
// the records of other machines. A missing or undecodable map gives an empty one, which the next
// successful write replaces.
PreFlightPassMap UserDefaultsPreferencesStore::rawPreFlightPasses(const QString& clerkUserID) const {
    const auto text = string(userKey(kPreFlightPassPrefix, clerkUserID));
    if (!text) return {};
    return decodePassMap(text->toUtf8()).value_or(PreFlightPassMap{});
}

void UserDefaultsPreferencesStore::writePreFlightPasses(const PreFlightPassMap& passes, const QString& clerkUserID) {
    const QString key = userKey(kPreFlightPassPrefix, clerkUserID);
    // No passes are stored as no key at all, which reads back as the same empty map.
    if (passes.empty()) {
        m_defaults.remove(key);
        return;
    }
    // Unencodable: the previous map stays as it was.
    if (const auto json = encodePassMap(passes)) m_defaults.setValue(key, QString::fromUtf8(*json));
}

QList<PreFlightPassRecord> UserDefaultsPreferencesStore::preFlightPasses(const QString& clerkUserID,
                                                                         const QString& currentDeviceFingerprint) const {
    QList<PreFlightPassRecord> kept;
    for (const auto& [seat, record] : rawPreFlightPasses(clerkUserID)) {
        if (record.deviceFingerprint == currentDeviceFingerprint) kept.append(record);
    }
    // The map is ordered by its keys, while callers are promised the order of the records' own
    // seatID; sorting keeps that promise even where the two differ.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const PreFlightPassRecord& a, const PreFlightPassRecord& b) { return a.seatID < b.seatID; });
    return kept;
}

void UserDefaultsPreferencesStore::setPreFlightPass(const PreFlightPassRecord& record, const QString& clerkUserID) {
    PreFlightPassMap passes = rawPreFlightPasses(clerkUserID);
    // A seat has one entry whatever the machine: a pass for seat "s1" from machine B replaces the
    // one from machine A, and A then no longer finds a pass for "s1".
    passes.insert_or_assign(record.seatID, record);
    writePreFlightPasses(passes, clerkUserID);
}

void UserDefaultsPreferencesStore::removePreFlightPass(const QString& clerkUserID, const QString& seatID) {
    PreFlightPassMap passes = rawPreFlightPasses(clerkUserID);
    // Erasing ignores the fingerprint, so a pass recorded on another machine goes too. An unknown
    // seat leaves the map's content unchanged.
    passes.erase(seatID);
    writePreFlightPasses(passes, clerkUserID);
}

bool UserDefaultsPreferencesStore::hasSeenWelcome(const QString& clerkUserID) const {
    // A user without a stored flag has not seen the welcome.
    return m_defaults.value(userKey(kWelcomeSeenPrefix, clerkUserID), false).toBool();
}

void UserDefaultsPreferencesStore::setWelcomeSeen(const QString& clerkUserID) {
    m_defaults.setValue(userKey(kWelcomeSeenPrefix, clerkUserID), true);
}

}  // namespace tx
