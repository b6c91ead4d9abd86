#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace tx {

// The kinds and places of a booked appointment: wire name (what the backend
// sends and receives) and label (what the rep reads), in display order.
enum class AppointmentKind { Demo, FollowUp, Proposal };
enum class AppointmentLocation { GoogleMeet, Phone, Zoom };

inline constexpr std::array kAllAppointmentKinds{AppointmentKind::Demo, AppointmentKind::FollowUp, AppointmentKind::Proposal};
inline constexpr std::array kAllAppointmentLocations{AppointmentLocation::GoogleMeet, AppointmentLocation::Phone,
                                                     AppointmentLocation::Zoom};

QString toWire(AppointmentKind kind);
QString label(AppointmentKind kind);
std::optional<AppointmentKind> appointmentKindFromWire(QStringView wire);

QString toWire(AppointmentLocation location);
QString label(AppointmentLocation location);
std::optional<AppointmentLocation> appointmentLocationFromWire(QStringView wire);

// A wire name no table knows, for display: "in_person" → "In Person".
QString humanisedWireName(QStringView wire);

}  // namespace tx
