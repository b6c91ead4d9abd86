/*
 * Translates appointment kinds and locations between enum values, wire names and labels. Each enum
 * has one switch that holds both names, and fromWire searches that same switch, so writing and
 * reading cannot drift apart. A new value needs a case in the switch and an entry in the header's
 * array, or it is not found when read.
 */
#include "AppointmentKinds.h"

#include <QStringList>

namespace tx {
namespace {

struct Names {
    const char* wire;
    const char* label;
};

constexpr Names kindNames(AppointmentKind kind) {
    switch (kind) {
        case AppointmentKind::Demo: return {"demo", "Demo"};
        case AppointmentKind::FollowUp: return {"follow_up_call", "Follow-up call"};
        case AppointmentKind::Proposal: return {"proposal", "Proposal"};
    }
    // Reached only by a value outside the enumerators; gives empty names rather than null
    // pointers.
    return {"", ""};
}

constexpr Names locationNames(AppointmentLocation location) {
    switch (location) {
        case AppointmentLocation::GoogleMeet: return {"google_meet", "Google Meet"};
        case AppointmentLocation::Phone: return {"phone", "Phone"};
        case AppointmentLocation::Zoom: return {"zoom", "Zoom"};
    }
    return {"", ""};
}

// The match is exact and case-sensitive: "follow_up_call" gives FollowUp, "Follow_up_call" gives
// nullopt.
template <typename E, std::size_t N>
std::optional<E> fromWire(QStringView wire, const std::array<E, N>& all, Names (*names)(E)) {
    for (E value : all)
        if (wire == QLatin1StringView(names(value).wire)) return value;
    return std::nullopt;
}

}  // namespace

QString toWire(AppointmentKind kind) { return QString::fromLatin1(kindNames(kind).wire); }
QString label(AppointmentKind kind) { return QString::fromLatin1(kindNames(kind).label); }
std::optional<AppointmentKind> appointmentKindFromWire(QStringView wire) {
    return fromWire(wire, kAllAppointmentKinds, &kindNames);
}

QString toWire(AppointmentLocation location) { return QString::fromLatin1(locationNames(location).wire); }
QString label(AppointmentLocation location) { return QString::fromLatin1(locationNames(location).label); }
std::optional<AppointmentLocation> appointmentLocationFromWire(QStringView wire) {
    return fromWire(wire, kAllAppointmentLocations, &locationNames);
}

QString humanisedWireName(QStringView wire) {
    // Empty parts are kept, so a double underscore becomes two spaces.
    QStringList words = wire.toString().replace(u'_', u' ').split(u' ');
    for (QString& word : words)
        if (!word.isEmpty()) word = word.left(1).toUpper() + word.mid(1).toLower();
    return words.join(u' ');
}

}  // namespace tx
