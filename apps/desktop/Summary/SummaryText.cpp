#include "SummaryText.h"

#include <algorithm>
#include <cmath>

namespace tx::summary {

QString durationText(double seconds) {
    // Clamped before the integer conversion: a call is never longer than a few days.
    const double rounded = std::isfinite(seconds) ? std::clamp(std::round(seconds), 0.0, 1e9) : 0.0;
    const auto whole = static_cast<qint64>(rounded);
    return QStringLiteral("%1:%2").arg(whole / 60).arg(whole % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace tx::summary
