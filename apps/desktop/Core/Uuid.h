#pragma once

#include <QString>
#include <QUuid>

#include <optional>

namespace tx {

// Canonical 8-4-4-4-12 text in upper case, no braces (what the backend expects).
QString uuidUpper(const QUuid& uuid);
// Canonical text in lower case, no braces.
QString uuidLower(const QUuid& uuid);
// Accepts only the canonical 36-character form, in either case.
std::optional<QUuid> parseUuid(QStringView text);

}  // namespace tx
