/*
 * Turns the sign-in service's JSON objects into the plain records that the client works with, and
 * maps its status and factor words to enums and back. The readers nest: readClient calls readUser
 * for each session, and readUser calls readMembership for each membership. A record without its ID
 * is dropped as a whole, while other missing or mistyped fields become none, empty text or an
 * empty list. Nothing here keeps state or reports an error; a caller sees only a missing result.
 */
#include "Platform/Auth/AuthRecords.h"

#include <QJsonArray>

#include <array>
#include <utility>

namespace tx {
namespace {

// Keeps "absent" apart from "empty": a missing key, a JSON null or a number gives none, but ""
// gives an empty string.
std::optional<QString> optionalText(const QJsonObject& object, QLatin1StringView key) {
    const QJsonValue value = object.value(key);
    return value.isString() ? std::optional(value.toString()) : std::nullopt;
}

// A value that is not an array reads as an empty one, so a missing factor list gives an empty
// result.
QList<SignInFactor> readFactors(const QJsonValue& value) {
    QList<SignInFactor> factors;
    for (const QJsonValue& item : value.toArray()) {
        const QJsonObject o = item.toObject();
        const auto strategy = optionalText(o, QLatin1StringView("strategy"));
        // Without a strategy a factor could not be chosen or named, so the entry is skipped and
        // the others are kept.
        if (!strategy) continue;
        factors.append({*strategy, optionalText(o, QLatin1StringView("email_address_id")),
                        optionalText(o, QLatin1StringView("phone_number_id"))});
    }
    return factors;
}

// The one table behind both toWire and secondFactorKindFromWire, so the two directions cannot
// disagree. A new kind needs a row here, and the array's size has to grow with it.
constexpr std::array<std::pair<SecondFactorKind, const char*>, 4> kKinds{{
    {SecondFactorKind::PhoneCode, "phone_code"},
    {SecondFactorKind::EmailCode, "email_code"},
    {SecondFactorKind::Totp, "totp"},
    {SecondFactorKind::BackupCode, "backup_code"},
}};

}  // namespace

// The comparison is exact and case-sensitive; an empty text, as readSignIn passes for a missing
// status, also ends as Other.
SignInStatus signInStatusFromWire(const QString& wire) {
    if (wire == QLatin1StringView("complete")) return SignInStatus::Complete;
    if (wire == QLatin1StringView("needs_identifier")) return SignInStatus::NeedsIdentifier;
    if (wire == QLatin1StringView("needs_first_factor")) return SignInStatus::NeedsFirstFactor;
    if (wire == QLatin1StringView("needs_second_factor")) return SignInStatus::NeedsSecondFactor;
    if (wire == QLatin1StringView("needs_new_password")) return SignInStatus::NeedsNewPassword;
    return SignInStatus::Other;
}

QString toWire(SecondFactorKind kind) {
    for (const auto& [k, wire] : kKinds)
        if (k == kind) return QString::fromLatin1(wire);
    return {};
}

// Strategies outside the table give none, so a caller can filter a sign-in's second factors down
// to those it can verify.
std::optional<SecondFactorKind> secondFactorKindFromWire(const QString& wire) {
    for (const auto& [kind, text] : kKinds)
        if (wire == QLatin1StringView(text)) return kind;
    return std::nullopt;
}

// Both conditions must hold: if the last active ID names a session whose status is, say,
// "expired", the result is none, and no other active session takes its place.
std::optional<AuthSession> ClientRecord::currentSession() const {
    if (!lastActiveSessionID) return std::nullopt;
    for (const AuthSession& session : sessions)
        if (session.id == *lastActiveSessionID && session.status == QLatin1StringView("active")) return session;
    return std::nullopt;
}

std::optional<SignInRecord> readSignIn(const QJsonObject& object) {
    const auto id = optionalText(object, QLatin1StringView("id"));
    if (!id) return std::nullopt;
    return SignInRecord{*id, signInStatusFromWire(object.value(QLatin1StringView("status")).toString()),
                        readFactors(object.value(QLatin1StringView("supported_first_factors"))),
                        readFactors(object.value(QLatin1StringView("supported_second_factors")))};
}

// The organisation's ID is the one required field; a missing membership ID, name or role becomes
// empty text.
std::optional<OrganizationMembership> readMembership(const QJsonObject& object) {
    const QJsonObject organization = object.value(QLatin1StringView("organization")).toObject();
    const auto organizationID = optionalText(organization, QLatin1StringView("id"));
    if (!organizationID) return std::nullopt;
    return OrganizationMembership{object.value(QLatin1StringView("id")).toString(), *organizationID,
                                  organization.value(QLatin1StringView("name")).toString(),
                                  object.value(QLatin1StringView("role")).toString()};
}

std::optional<AuthUser> readUser(const QJsonObject& object) {
    const auto id = optionalText(object, QLatin1StringView("id"));
    if (!id) return std::nullopt;
    AuthUser user{*id, optionalText(object, QLatin1StringView("first_name")),
                  optionalText(object, QLatin1StringView("last_name")), std::nullopt, std::nullopt};
    // The user record names its primary address by ID only, so the text has to be looked up in the
    // address list. Without a match primaryEmailAddress stays none.
    const auto primaryID = optionalText(object, QLatin1StringView("primary_email_address_id"));
    for (const QJsonValue& item : object.value(QLatin1StringView("email_addresses")).toArray()) {
        const QJsonObject address = item.toObject();
        if (primaryID && address.value(QLatin1StringView("id")).toString() == *primaryID)
            user.primaryEmailAddress = optionalText(address, QLatin1StringView("email_address"));
    }
    const QJsonValue memberships = object.value(QLatin1StringView("organization_memberships"));
    // Only a real array sets the list, even when it is empty; otherwise the field stays none,
    // which tells callers that memberships are still unknown.
    if (memberships.isArray()) {
        QList<OrganizationMembership> list;
        for (const QJsonValue& item : memberships.toArray())
            if (auto membership = readMembership(item.toObject())) list.append(*membership);
        user.organizationMemberships = list;
    }
    return user;
}

std::optional<ClientRecord> readClient(const QJsonObject& object) {
    const auto id = optionalText(object, QLatin1StringView("id"));
    if (!id) return std::nullopt;
    ClientRecord client{*id, {}, optionalText(object, QLatin1StringView("last_active_session_id"))};
    for (const QJsonValue& item : object.value(QLatin1StringView("sessions")).toArray()) {
        const QJsonObject o = item.toObject();
        const auto sessionID = optionalText(o, QLatin1StringView("id"));
        // A session without an ID could never match lastActiveSessionID, so it is left out. For
        // one that is kept, a missing user object reads as an empty object, and readUser then
        // gives none.
        if (!sessionID) continue;
        client.sessions.append({*sessionID, o.value(QLatin1StringView("status")).toString(),
                                readUser(o.value(QLatin1StringView("user")).toObject()),
                                optionalText(o, QLatin1StringView("last_active_organization_id"))});
    }
    return client;
}

}  // namespace tx
