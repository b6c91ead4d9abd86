/*
 * Builds the display name from the name parts that are not blank: " Ann " with no last name gives
 * "Ann", without stray spaces.
 */
#include "Platform/Auth/AuthState.h"

#include <QStringList>

namespace tx {

QString AuthStateProviding::userName() const {
    const auto user = currentUser();
    if (!user) return {};
    QStringList parts;
    for (const auto& part : {user->firstName, user->lastName})
        if (part && !part->trimmed().isEmpty()) parts.append(part->trimmed());
    if (!parts.isEmpty()) return parts.join(QLatin1Char(' '));
    return user->primaryEmailAddress.value_or(QString());
}

}  // namespace tx
