#pragma once

// Values that tests of several subsystems share.

#include <QTimeZone>
#include <QUuid>

namespace tx::test {

// A zone with daylight saving, for dates and times the user sees.
inline const QTimeZone kBerlin("Europe/Berlin");

// The development backend's seeded German script.
inline const QUuid kGermanScript(QStringLiteral("3b7e9f20-1a2c-4d3e-9f4a-5b6c7d8e9f01"));

}  // namespace tx::test
