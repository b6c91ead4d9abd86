/*
 * Computes the listening dots' opacity from the clock alone, holding no state, and offers the free
 * functions to QML through a singleton.
 */
#include "Design/ListeningPulse.h"

#include <cmath>
#include <numbers>

namespace tx::design {

namespace {
constexpr double referenceDateUnixSeconds = 978307200.0;  // 2001-01-01T00:00:00Z
constexpr double period = 1.6;
constexpr double stagger = 0.2;
}  // namespace

double secondsSinceReferenceDate(const QDateTime& instant) {
    return double(instant.toMSecsSinceEpoch()) / 1000.0 - referenceDateUnixSeconds;
}

double listeningDotOpacity(double t, int index) {
    // fmod keeps the sign of a negative time; abs below mirrors it onto the same symmetric wave.
    // For t = 1.0 and index 1, r is 0.8, half a period, so the opacity peaks at 1.
    const double r = std::fmod(t - stagger * index, period);
    return 0.55 + 0.45 * std::sin(std::numbers::pi * std::abs(r / period));
}

double ListeningPulse::secondsSinceReferenceDate(const QDateTime& instant) const {
    return design::secondsSinceReferenceDate(instant);
}

double ListeningPulse::dotOpacity(double t, int index) const { return listeningDotOpacity(t, index); }

}  // namespace tx::design
