#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace tx {

// RFC 3339 internet date-time: "2026-12-16T08:00:00Z", "…00.250Z", "…00+01:00".
enum class Fraction {
    Without,  // whole seconds only; a fractional part fails
    With,     // a fractional part is required
    Either,
};

std::optional<QDateTime> parseInternetDate(QStringView text, Fraction fraction);
// Always UTC with "Z"; with fraction: exactly three digits of milliseconds.
QString formatInternetDate(const QDateTime& date, Fraction fraction = Fraction::Without);

}  // namespace tx
