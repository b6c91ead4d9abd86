/*
 * Pins how AppConfig::resolve turns an environment, a property-list map and a debug flag into
 * either a complete config or one error with a kind and a text. Most tests start from an
 * environment that holds just the key and change one input, so a differing result can be put down
 * to that input. A bad backend address or timeout fails the whole resolution, while a bad
 * dashboard address only leaves that field empty. The last two tests cover resolveBackendBase,
 * which has no error to return and answers with the given fallback instead.
 */
#include "Shell/AppConfig.h"

#include "Core/Logging.h"

#include <gtest/gtest.h>

using namespace tx;
using Kind = AppConfig::ResolutionError::Kind;

namespace {

// The smallest environment that resolves with the debug flag off; without this key the result is
// MissingClerkPublishableKey.
const Environment kKey{{"CLERK_PUBLISHABLE_KEY", "pk_env"}};

// Takes the base by value, so kKey stays as it is for the next case and calls can be nested to add
// two entries.
Environment with(Environment base, const QString& key, const QString& value) {
    base.insert(key, value);
    return base;
}

}  // namespace

TEST(AppConfig, DefaultsWithOnlyAKey) {
    const auto config = AppConfig::resolve(kKey, {}, false);
    ASSERT_TRUE(config);
    // Compares the whole struct, so a change to any default shows here. The two empty optionals
    // are the Sentry DSN and the dashboard address; 4.0 is the timeout in seconds.
    EXPECT_EQ(*config, (AppConfig{QUrl("http://127.0.0.1:8000"), "pk_env", std::nullopt, "development", 4.0, std::nullopt}));
}

TEST(AppConfig, InfoDictionaryWinsWhenTextualAndNotBlank) {
    struct Case {
        QVariant plistValue;
        QString expectedKey;
    };
    // The plist value beats pk_env only if it is a string with something left after trimming: "
    // pk_plist \n" gives "pk_plist", while " \t\n" falls back. The number 42 falls back too,
    // although a QVariant could convert it to text, so the stored type decides.
    const Case cases[] = {
        {QVariant(QString(" pk_plist \n")), "pk_plist"},
        {QVariant(QString(" \t\n")), "pk_env"},
        {QVariant(42), "pk_env"},
        {QVariant(QString("")), "pk_env"},
    };
    for (const auto& c : cases) {
        const auto config = AppConfig::resolve(kKey, {{"TXClerkPublishableKey", c.plistValue}}, false);
        ASSERT_TRUE(config);
        EXPECT_EQ(config->clerkPublishableKey, c.expectedKey) << c.plistValue.toString().toStdString();
    }
    // With an empty environment, each value that differs from its default must come from the
    // dictionary. The backend address loses its surrounding spaces, and the unusable timeout
    // neither fails nor changes the 4.0, because that key is not read from here.
    const auto all = AppConfig::resolve({},
                                        {{"TXClerkPublishableKey", "k"},
                                         {"TXBackendURL", " https://api.example.com "},
                                         {"TXDeploymentEnv", "production"},
                                         {"TXSentryDSN", "https://dsn@example.com/1"},
                                         {"TXDashboardURL", "https://dash.example.com"},
                                         {"ENGINE_INTERVENTION_TIMEOUT_S", "not a number"}},
                                        false);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (AppConfig{QUrl("https://api.example.com"), "k", "https://dsn@example.com/1", "production", 4.0,
                               QUrl("https://dash.example.com")}));
}

// An empty variable is not the same as a missing one: the debug flag is off, so a key counted as
// missing would fail here, and an empty deployment name would turn into "development".
TEST(AppConfig, EnvironmentValuesAreUsedUntrimmedAndEmptyCountsAsPresent) {
    const auto config =
        AppConfig::resolve({{"CLERK_PUBLISHABLE_KEY", ""}, {"TALVORANEX_ENV", ""}, {"SENTRY_DSN_MACOS", ""}}, {}, false);
    ASSERT_TRUE(config);
    EXPECT_EQ(config->clerkPublishableKey, "");
    EXPECT_EQ(config->deploymentEnv, "");
    // The optional must hold an empty string; std::nullopt would fail this comparison.
    EXPECT_EQ(config->sentryDSN, QString(""));
}

TEST(AppConfig, FailuresInOrderWithTheirTexts) {
    struct Case {
        Environment environment;
        bool debug;
        Kind kind;
        QString description;
    };
    // Rows with two faults fix the order of the checks. Key and backend both bad reports the key;
    // the same environment with debug on gets past the key and reports the backend; backend "%"
    // with timeout "0" reports the backend, so the timeout comes last.
    const Case cases[] = {
        {{{"BACKEND_URL", ""}}, false, Kind::MissingClerkPublishableKey, "CLERK_PUBLISHABLE_KEY is not set"},
        {with(kKey, "BACKEND_URL", ""), false, Kind::InvalidBackendURL, "Failed to resolve a valid BACKEND_URL: "},
        {with(kKey, "BACKEND_URL", "http://a b"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: http://a b"},
        {{{"BACKEND_URL", ""}}, true, Kind::InvalidBackendURL, "Failed to resolve a valid BACKEND_URL: "},
        {with(with(kKey, "BACKEND_URL", "%"), "ENGINE_INTERVENTION_TIMEOUT_S", "0"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: %"},
        {with(kKey, "BACKEND_URL", "http://api.example.com"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: http://api.example.com"},
        {with(kKey, "BACKEND_URL", "http://192.168.1.5:8000"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: http://192.168.1.5:8000"},
        {with(kKey, "BACKEND_URL", "ftp://127.0.0.1"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: ftp://127.0.0.1"},
        {with(kKey, "BACKEND_URL", "ws://127.0.0.1:8000"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: ws://127.0.0.1:8000"},
        {with(kKey, "BACKEND_URL", "https://"), false, Kind::InvalidBackendURL,
         "Failed to resolve a valid BACKEND_URL: https://"},
        {with(kKey, "ENGINE_INTERVENTION_TIMEOUT_S", "0"), false, Kind::InvalidInterventionTimeout,
         "ENGINE_INTERVENTION_TIMEOUT_S must be finite and greater than 0, at most 60 seconds"},
    };
    for (const auto& c : cases) {
        const auto result = AppConfig::resolve(c.environment, {}, c.debug);
        // Stops the test if the result holds a config, since error() below may be read only when
        // there is an error.
        ASSERT_FALSE(result) << c.description.toStdString();
        EXPECT_EQ(result.error().kind, c.kind);
        EXPECT_EQ(describe(result.error()), c.description);
    }
    const auto debug = AppConfig::resolve({}, {}, true);
    ASSERT_TRUE(debug);
    EXPECT_EQ(debug->clerkPublishableKey, AppConfig::kDevelopmentPublishableKey);
    // The line above compares with the constant itself and would follow any edit to it; the fixed
    // length catches a key cut short or extended.
    EXPECT_EQ(debug->clerkPublishableKey.size(), 32);
}

TEST(AppConfig, ConfiguredBackendIsHttpsOrPlainHttpToThisMachine) {
    for (const char* text : {"https://api.example.com", "HTTPS://api.example.com:8443/base", "http://127.0.0.1:8000",
                             "http://localhost:8000", "http://[::1]:8000"}) {
        const auto config = AppConfig::resolve(with(kKey, "BACKEND_URL", text), {}, false);
        ASSERT_TRUE(config) << text;
        EXPECT_EQ(config->backendURL, QUrl(text)) << text;
    }
    // A dictionary address goes through the same check, and the error text still names BACKEND_URL
    // although the value came from TXBackendURL.
    const auto fromPlist = AppConfig::resolve(kKey, {{"TXBackendURL", "http://api.example.com"}}, false);
    ASSERT_FALSE(fromPlist);
    EXPECT_EQ(describe(fromPlist.error()), "Failed to resolve a valid BACKEND_URL: http://api.example.com");
}

TEST(AppConfig, InterventionTimeoutText) {
    // The upper bound is included, and exponent and hexadecimal floating-point forms are read:
    // "0x1p2" is 1 times 2 to the power 2, so 4.
    const std::pair<const char*, double> accepted[] = {{"60", 60}, {"0.5", 0.5}, {"1e1", 10}, {"0x1p2", 4}};
    for (const auto& [text, seconds] : accepted) {
        const auto config = AppConfig::resolve(with(kKey, "ENGINE_INTERVENTION_TIMEOUT_S", text), {}, false);
        ASSERT_TRUE(config) << text;
        EXPECT_DOUBLE_EQ(config->interventionTimeout, seconds);
    }
    // The whole text must be one finite number above 0 and up to 60. Spaces on either side, a unit
    // or a decimal comma are refused rather than skipped, and "1e400" is too large for a double.
    for (const char* text : {"0", "-3", "60.5", "inf", "nan", "", " 5", "5 ", "5s", "5,5", "1e400"}) {
        const auto config = AppConfig::resolve(with(kKey, "ENGINE_INTERVENTION_TIMEOUT_S", text), {}, false);
        ASSERT_FALSE(config) << text;
        EXPECT_EQ(config.error().kind, Kind::InvalidInterventionTimeout);
    }
    // "9" would be valid in the environment, so the 4.0 shows that the dictionary entry is
    // ignored, not rejected.
    const auto plistOnly = AppConfig::resolve(kKey, {{"ENGINE_INTERVENTION_TIMEOUT_S", "9"}}, false);
    EXPECT_EQ(plistOnly->interventionTimeout, 4.0);
}

TEST(AppConfig, DashboardAddressMustBeAPlainHttpsOrigin) {
    // What counts is whether a part is present, not whether it has content: a bare "?" or "@" is
    // refused like a full query or user name. The default port 443 may be written out and the path
    // may be "/", but 8443 or "/app" is refused.
    const std::pair<const char*, std::optional<QUrl>> cases[] = {
        {"https://dash.example.com", QUrl("https://dash.example.com")},
        {"https://dash.example.com/", QUrl("https://dash.example.com/")},
        {"https://dash.example.com:443", QUrl("https://dash.example.com:443")},
        {"HTTPS://dash.example.com", QUrl("HTTPS://dash.example.com")},
        {"http://dash.example.com", std::nullopt},
        {"https://dash.example.com:8443", std::nullopt},
        {"https://user@dash.example.com", std::nullopt},
        {"https://@dash.example.com", std::nullopt},
        {"https://:secret@dash.example.com", std::nullopt},
        {"https://dash.example.com?", std::nullopt},
        {"https://dash.example.com?a=1", std::nullopt},
        {"https://dash.example.com#top", std::nullopt},
        {"https://dash.example.com/app", std::nullopt},
        {"https://", std::nullopt},
        {"", std::nullopt},
        {"not a url", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto config = AppConfig::resolve(with(kKey, "TALVORANEX_DASHBOARD_URL", text), {}, false);
        // Resolution succeeds for the refused addresses too; only dashboardURL ends up empty.
        ASSERT_TRUE(config) << text;
        EXPECT_EQ(config->dashboardURL, expected) << text;
    }
}

TEST(AppConfig, BackendOverride) {
    const QUrl fallback("https://configured.example.com");
    const std::pair<std::optional<QString>, QUrl> cases[] = {
        {std::nullopt, fallback},
        {"", fallback},
        {" \t ", fallback},
        {"ftp://files.example.com", fallback},
        {"https://", fallback},
        {"http://a b", fallback},
        {"\thttps://override.example.com ", QUrl("https://override.example.com")},
        {"HTTP://127.0.0.1:8000", QUrl("HTTP://127.0.0.1:8000")},
        {"http://localhost:9000/api", QUrl("http://localhost:9000/api")},
        {"http://[::1]:8000", QUrl("http://[::1]:8000")},
        {"\nhttps://override.example.com", fallback},  // line breaks are not trimmed
    };
    for (const auto& [override, expected] : cases)
        EXPECT_EQ(AppConfig::resolveBackendBase(override, fallback), expected) << override.value_or("<none>").toStdString();
}

TEST(AppConfig, PlainHttpOverrideToAnotherHostFallsBackWithAnErrorLog) {
    // Made before the call, so that the record the call logs is there to read afterwards.
    LogCapture capture;
    const QUrl fallback("https://configured.example.com");
    EXPECT_EQ(AppConfig::resolveBackendBase(QString("http://backend.example.com"), fallback), fallback);
    // Comparing the full list demands exactly one record in this category, with the host masked as
    // <private> instead of written out.
    EXPECT_EQ(capture.records("app-config"),
              (QList<LogRecord>{{"app-config", LogLevel::Error,
                                 "Backend override ignored: plain http is allowed only to this machine (host <private>)"}}));
}
