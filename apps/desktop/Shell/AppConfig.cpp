/*
 * Turns the bundle's information dictionary and the process environment into one AppConfig or a
 * typed error. Dictionary values are laid over a copy of the environment and each setting is then
 * read from the merged map, so a non-blank dictionary string wins over a variable. An unacceptable
 * backend address or timeout, or a missing publishable key outside a debug build, ends the
 * resolution, while an unusable dashboard address is merely dropped. The user's backend override
 * is handled apart from this, and falls back instead of failing.
 */
#include "Shell/AppConfig.h"

#include "Core/Logging.h"
#include "Platform/HostPolicy.h"

#include <QProcessEnvironment>

#include <locale.h>
#include <clocale>
#include <cmath>
#include <cstdlib>

namespace tx {
namespace {

// Pairs a dictionary key with the variable it replaces. ENGINE_INTERVENTION_TIMEOUT_S has no row,
// so the timeout can come only from the environment.
struct KeyRow {
    const char* plistKey;
    const char* environmentKey;
};

// In the order the dictionary's values are applied.
constexpr KeyRow kKeyRows[] = {
    {"TXClerkPublishableKey", "CLERK_PUBLISHABLE_KEY"},
    {"TXBackendURL", "BACKEND_URL"},
    {"TXDeploymentEnv", "TALVORANEX_ENV"},
    {"TXSentryDSN", "SENTRY_DSN_MACOS"},
    {"TXDashboardURL", "TALVORANEX_DASHBOARD_URL"},
};

// None for a missing, non-string or blank entry, which leaves the environment's value in place.
std::optional<QString> plistString(const QVariantMap& infoPlist, const QString& key) {
    const QVariant value = infoPlist.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    QString text = value.toString().trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

// A variable that is set but empty counts as present: an empty BACKEND_URL leads to an error, not
// to the development address.
std::optional<QString> lookup(const Environment& environment, const char* key) {
    const auto it = environment.constFind(QLatin1String(key));
    if (it == environment.constEnd()) return std::nullopt;
    return *it;
}

std::optional<QUrl> parseURL(const QString& text) {
    if (text.isEmpty()) return std::nullopt;
    // Strict mode rejects malformed text that the default tolerant mode would try to correct.
    // Relative text such as "example" is still valid, so callers check scheme and host themselves.
    QUrl url(text, QUrl::StrictMode);
    if (!url.isValid()) return std::nullopt;
    return url;
}

std::optional<QUrl> resolveDashboardURL(const std::optional<QString>& text) {
    if (!text) return std::nullopt;
    const auto url = parseURL(*text);
    if (!url || url->scheme().toLower() != QLatin1String("https") || url->host().isEmpty()) return std::nullopt;
    // An "@" in the authority is user information, even an empty one ("https://@host").
    if (url->authority().contains(u'@') || url->hasQuery() || url->hasFragment()) return std::nullopt;
    // QUrl reports -1 when the text names no port.
    if (url->port() != -1 && url->port() != 443) return std::nullopt;
    if (!url->path().isEmpty() && url->path() != QLatin1String("/")) return std::nullopt;
    return url;
}

// Line breaks are kept. For " \tab " begin stops at 2 and end at 4, giving "ab"; when all is blank
// the two meet and the result is empty.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    auto horizontal = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (begin < end && horizontal(text.at(begin))) ++begin;
    while (end > begin && horizontal(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

}  // namespace

QString describe(const AppConfig::ResolutionError& error) {
    using Kind = AppConfig::ResolutionError::Kind;
    // Without a default case, compilers can warn when a new kind is not handled; the empty return
    // serves only values outside the enumeration.
    switch (error.kind) {
        case Kind::InvalidBackendURL: return QStringLiteral("Failed to resolve a valid BACKEND_URL: ") + error.offendingText;
        case Kind::MissingClerkPublishableKey: return QStringLiteral("CLERK_PUBLISHABLE_KEY is not set");
        case Kind::InvalidInterventionTimeout:
            return QStringLiteral("ENGINE_INTERVENTION_TIMEOUT_S must be finite and greater than 0, at most 60 seconds");
    }
    return {};
}

std::optional<double> AppConfig::parseDouble(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    // strtod skips leading white space by itself, so it has to be refused up front; trailing space
    // is caught by the end check below.
    if (bytes.isEmpty() || bytes.contains('\0') || std::isspace(static_cast<unsigned char>(bytes.front()))) return std::nullopt;
    // The process locale may expect a decimal comma, so parsing uses a C locale of its own,
    // created once and kept for the life of the process.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    char* end = nullptr;
    const double value = strtod_l(bytes.constData(), &end, cLocale);
    // The whole text must be consumed: "4.5s" stops at the "s" and gives none. "inf", "nan" and
    // the overflowing "1e999" do parse, so the caller must check the range.
    if (end != bytes.constData() + bytes.size()) return std::nullopt;
    return value;
}

tl::expected<AppConfig, AppConfig::ResolutionError> AppConfig::resolve(const Environment& environment,
                                                                       const QVariantMap& infoPlist, bool isDebugBuild) {
    using Kind = ResolutionError::Kind;
    // A copy, so the caller's map is untouched by the inserts, which replace existing entries.
    Environment merged = environment;
    for (const KeyRow& row : kKeyRows) {
        if (auto value = plistString(infoPlist, QLatin1String(row.plistKey)))
            merged.insert(QLatin1String(row.environmentKey), *value);
    }

    AppConfig config;
    if (auto key = lookup(merged, "CLERK_PUBLISHABLE_KEY"))
        config.clerkPublishableKey = *key;
    else if (isDebugBuild)
        config.clerkPublishableKey = QLatin1String(kDevelopmentPublishableKey);
    else
        return tl::unexpected(ResolutionError{Kind::MissingClerkPublishableKey, {}});

    if (auto text = lookup(merged, "BACKEND_URL")) {
        // The same rule as the user's override: the session token, the calendar
        // key and the live token never leave this machine unencrypted.
        const auto url = parseURL(*text);
        if (!url || !platform::isSecureOrLoopbackHttp(*url))
            return tl::unexpected(ResolutionError{Kind::InvalidBackendURL, *text});
        config.backendURL = *url;
    } else {
        config.backendURL = QUrl(QLatin1String(kDevelopmentBackendURL));
    }

    config.sentryDSN = lookup(merged, "SENTRY_DSN_MACOS");
    config.deploymentEnv = lookup(merged, "TALVORANEX_ENV").value_or(QStringLiteral("development"));

    // When the variable is absent the member's default of 4.0 seconds stays.
    if (auto text = lookup(merged, "ENGINE_INTERVENTION_TIMEOUT_S")) {
        const auto seconds = parseDouble(*text);
        // NaN fails neither range comparison, so the finite check is what stops it. "60" is
        // accepted, "60.5" and "0" are refused.
        if (!seconds || !std::isfinite(*seconds) || *seconds <= 0 || *seconds > 60)
            return tl::unexpected(ResolutionError{Kind::InvalidInterventionTimeout, {}});
        config.interventionTimeout = *seconds;
    }

    config.dashboardURL = resolveDashboardURL(lookup(merged, "TALVORANEX_DASHBOARD_URL"));
    return config;
}

// Returns `fallback` at the first test the override fails. Only the last refusal is logged; a
// malformed address or another scheme, such as "ftp", falls back silently.
QUrl AppConfig::resolveBackendBase(const std::optional<QString>& override, const QUrl& fallback) {
    if (!override) return fallback;
    const auto url = parseURL(trimSpacesAndTabs(*override));
    if (!url) return fallback;
    const QString scheme = url->scheme().toLower();
    if ((scheme != QLatin1String("http") && scheme != QLatin1String("https")) || url->host().isEmpty()) return fallback;
    if (!platform::isSecureOrLoopbackHttp(*url)) {
        static const Logger log("app-config");
        log.error(QStringLiteral("Backend override ignored: plain http is allowed only to this machine (host %1)")
                      .arg(Log::priv(url->host())));
        return fallback;
    }
    return *url;
}

// A snapshot: variables changed later do not show in the returned map.
Environment processEnvironment() {
    Environment environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString& key : system.keys()) environment.insert(key, system.value(key));
    return environment;
}

}  // namespace tx
