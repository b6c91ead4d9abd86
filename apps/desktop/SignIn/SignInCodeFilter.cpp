/*
 * Filters and slices typed codes by what a reader sees as one character, so a base letter with its
 * combining marks is never split. One walker finds the clusters and the counting, slicing and
 * digit rules run as its callbacks, which stop it early by returning false. Backup codes are
 * filtered by single UTF-16 units instead.
 */
#include "SignIn/SignInCodeFilter.h"

#include <QTextBoundaryFinder>

#include <unicode/uchar.h>

#include <functional>

namespace tx {
namespace {

// Calls `visit` with each grapheme cluster until it returns false.
void forEachCluster(const QString& text, const std::function<bool(const QString&)>& visit) {
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // At the end toNextBoundary gives -1, which is not past start, so the loop ends.
    for (qsizetype end = finder.toNextBoundary(); end > start; end = finder.toNextBoundary()) {
        if (!visit(text.mid(start, end - start))) return;
        start = end;
    }
}

bool isNumeric(const QString& cluster) {
    const QList<uint> scalars = cluster.toUcs4();
    return !scalars.isEmpty() && u_getIntPropertyValue(UChar32(scalars.first()), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

}  // namespace

QString SignInCodeFilter::sanitized(const QString& text) {
    QString digits;
    int count = 0;
    forEachCluster(text, [&](const QString& cluster) {
        if (isNumeric(cluster)) {
            digits += cluster;
            ++count;
        }
        // Stops at the sixth digit: "12 34-567" gives "123456" and the 7 is not visited.
        return count < kCodeLength;
    });
    return digits;
}

QString SignInCodeFilter::sanitizedBackupCode(const QString& text) {
    QString kept;
    for (QChar c : text)
        if ((c.isLetterOrNumber() && c.unicode() < 0x80) || c == QLatin1Char('-')) kept += c;
    return kept;
}

int SignInCodeFilter::length(const QString& text) {
    int count = 0;
    forEachCluster(text, [&](const QString&) {
        ++count;
        return true;
    });
    return count;
}

QString SignInCodeFilter::prefix(const QString& text, int count) {
    QString kept;
    int taken = 0;
    forEachCluster(text, [&](const QString& cluster) {
        // Tested before adding, so a count of zero or less gives an empty text.
        if (taken >= count) return false;
        kept += cluster;
        ++taken;
        return true;
    });
    return kept;
}

QString SignInCodeFilter::characterAt(const QString& text, int index) {
    QString found;
    int i = 0;
    forEachCluster(text, [&](const QString& cluster) {
        // A negative index matches nothing and gives an empty text.
        if (i++ == index) {
            found = cluster;
            return false;
        }
        return true;
    });
    return found;
}

}  // namespace tx
