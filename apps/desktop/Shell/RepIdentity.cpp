/*
 * Derives the names shown for the signed-in user, falling back step by step: the profile name,
 * then words made from the email's local part, then "Rep". displayName() and greetingName() both
 * build on resolvedName(), so a change to the fallback reaches both.
 */
#include "Shell/RepIdentity.h"

#include <QRegularExpression>
#include <QStringList>

namespace tx {

std::optional<QString> repDisplayName(const std::optional<QString>& firstName, const std::optional<QString>& lastName) {
    QStringList parts;
    for (const auto& part : {firstName, lastName}) {
        // " Ana " with a blank last name gives "Ana", without a trailing space.
        if (part && !part->trimmed().isEmpty()) parts.append(part->trimmed());
    }
    if (parts.isEmpty()) return std::nullopt;
    return parts.join(u' ');
}

RepIdentity RepIdentity::current(const AuthStateProviding* auth) { return from(auth ? auth->currentUser() : std::nullopt); }

RepIdentity RepIdentity::from(const std::optional<AuthUser>& user) {
    if (!user) return {};
    return {repDisplayName(user->firstName, user->lastName), user->primaryEmailAddress};
}

std::optional<QString> RepIdentity::resolvedName() const {
    if (name) {
        // from() delivers trimmed names, but name is a public field and may be filled in directly,
        // even with blanks.
        const QString trimmed = name->trimmed();
        if (!trimmed.isEmpty()) return trimmed;
    }
    return handle(email);
}

QString RepIdentity::displayName() const { return resolvedName().value_or(QStringLiteral("Rep")); }

QString RepIdentity::greetingName() const {
    const QString display = displayName();
    // "Ana Maria Silva" is greeted as "Ana".
    const QStringList pieces = display.split(u' ', Qt::SkipEmptyParts);
    return pieces.isEmpty() ? display : pieces.first();
}

std::optional<QString> RepIdentity::handle(const std::optional<QString>& email) {
    if (!email) return std::nullopt;
    const qsizetype at = email->indexOf(u'@');
    // Text without "@" is taken whole as the local part.
    const QString local = at < 0 ? *email : email->left(at);
    static const QRegularExpression separators(QStringLiteral("[.\\-_+]"));
    // Skipping empty parts lets leading and repeated separators vanish: ".ana__LEE@…" gives "ana"
    // and "LEE", and in the end "Ana Lee". A local part made only of separators gives none.
    const QStringList words = local.split(separators, Qt::SkipEmptyParts);
    if (words.isEmpty()) return std::nullopt;
    QStringList capitalised;
    for (const QString& word : words) {
        // The first character may be a surrogate pair; case mapping may lengthen it.
        const qsizetype firstLength = word.at(0).isHighSurrogate() && word.size() > 1 ? 2 : 1;
        capitalised.append(word.left(firstLength).toUpper() + word.mid(firstLength).toLower());
    }
    return capitalised.join(u' ');
}

}  // namespace tx
