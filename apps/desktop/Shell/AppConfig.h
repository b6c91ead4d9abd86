#pragma once

#include <QHash>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <tl/expected.hpp>

#include <optional>

namespace tx {

using Environment = QHash<QString, QString>;

// Start-up configuration from the bundle's information dictionary and the
// process environment. Pure: every rule can run against hand-made maps.
struct AppConfig {
    QUrl backendURL;
    QString clerkPublishableKey;
    std::optional<QString> sentryDSN;
    QString deploymentEnv;
    double interventionTimeout = 4.0;  // seconds, in (0, 60]
    std::optional<QUrl> dashboardURL;

    bool operator==(const AppConfig&) const = default;

    struct ResolutionError {
        enum class Kind { InvalidBackendURL, MissingClerkPublishableKey, InvalidInterventionTimeout };
        Kind kind;
        QString offendingText;  // InvalidBackendURL only
        bool operator==(const ResolutionError&) const = default;
    };

    static constexpr const char* kDevelopmentBackendURL = "http://127.0.0.1:8000";
    // The authentication service's test-key form; valid for no instance.
    static constexpr const char* kDevelopmentPublishableKey = "pk_test_developmentplaceholder00";

    static tl::expected<AppConfig, ResolutionError> resolve(const Environment& environment, const QVariantMap& infoPlist,
                                                            bool isDebugBuild);

    // The backend base actually used: a usable override, else `fallback`.
    // Plain http is accepted only for a loopback host, so the session token
    // never crosses the network in clear text.
    static QUrl resolveBackendBase(const std::optional<QString>& override, const QUrl& fallback);

    // C-locale text to double over the whole text (decimal or hexadecimal);
    // none for leading or trailing white space or any unconsumed character.
    static std::optional<double> parseDouble(const QString& text);
};

// The text start-up prints before it stops.
QString describe(const AppConfig::ResolutionError& error);

Environment processEnvironment();

}  // namespace tx
