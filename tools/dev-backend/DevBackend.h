#pragma once

#include "DevBackendState.h"

#include <QHttpServer>
#include <QHttpServerResponder>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace tx::dev {

struct DevBackendOptions {
    // The bearer token the REST endpoints accept (a development value, not a secret).
    QString bearerToken = QStringLiteral("dev-session-token");
    // Seed document; empty means the seed compiled into the tool.
    QString seedPath;
    // The project key the crash-report ingest accepts (a development value, not a secret).
    QString crashIngestKey = QStringLiteral("dev-crash-key");
};

// A scripted misbehaviour of one REST route: answer `status` with `body`
// instead of the route (which then does nothing), or let the route act and
// hold its answer back for `delay` or for ever (`hang`: the work is done, the
// answer lost). `times` limits how many requests it hits (unset: all).
struct RouteFault {
    std::optional<int> status;
    QByteArray body;
    std::chrono::milliseconds delay{0};
    bool hang = false;
    std::optional<int> times;

    // {"status": N, "body": {…}, "delay_ms": N, "hang": bool, "times": N}: the
    // form of POST /_dev/faults and of an account's seeded faults.
    static RouteFault fromJson(const QJsonObject& object);
};

// The local development backend: every REST endpoint of the product backend
// over in-memory state, on 127.0.0.1. Runs on the thread that made it.
// Later parts (live stream, sign-in stand-in) attach their own routes or
// socket handlers through httpServer() and read the state through state().
class DevBackend : public QObject {
    Q_OBJECT
public:
    // Throws nothing; loadError() is non-empty when the seed could not be read.
    explicit DevBackend(DevBackendOptions options = {}, QObject* parent = nullptr);
    ~DevBackend() override;

    QString loadError() const { return m_loadError; }
    // Listens on 127.0.0.1; port 0 lets the system choose. Returns the
    // actual port, or 0 when listening failed.
    quint16 start(quint16 port);
    quint16 port() const { return m_port; }
    QUrl baseUrl() const;

    DevBackendState& state() { return m_state; }
    // The seeded account that answers requests with this bearer token, if any.
    DevBackendState* account(const QString& token);
    QHttpServer& httpServer() { return m_server; }

    // Replaces the bearer check (the sign-in stand-in accepts the tokens it issued).
    void setTokenVerifier(std::function<bool(const QString& token)> verifier);
    std::function<bool(const QString& token)> tokenVerifier() const { return m_verifyToken; }
    bool isAuthorized(const QHttpServerRequest& request) const;
    // Names the user of a token (the sign-in stand-in's sessions), so that a
    // seeded account can be chosen by its user.
    void setTokenUser(std::function<std::optional<QString>(const QString& token)> userOf);

    using Method = QHttpServerRequest::Method;
    using Methods = QHttpServerRequest::Methods;
    enum class Access { Public, Bearer };
    using Handler = std::function<QHttpServerResponse(const QHttpServerRequest&)>;
    using ArgHandler = std::function<QHttpServerResponse(const QString& arg, const QHttpServerRequest&)>;
    // Every REST route goes through here: it is journaled, its faults apply,
    // and a Bearer route answers 401 without a token the verifier accepts.
    using ArgsHandler = std::function<QHttpServerResponse(const QString& arg, const QString& arg2, const QHttpServerRequest&)>;
    void addRoute(const QString& rule, Methods methods, Handler handler, Access access = Access::Bearer);
    void addRoute(const QString& rule, Methods methods, ArgHandler handler, Access access = Access::Bearer);
    void addRoute(const QString& rule, Methods methods, ArgsHandler handler, Access access = Access::Bearer);

    // Faults are keyed by method and route rule ("POST", "/v1/calls/<arg>/end");
    // they can also be set at run time through POST /_dev/faults. A fault of
    // an account (its token) hits only that account's requests, before any other.
    void setFault(const QString& method, const QString& rule, RouteFault fault, const QString& accountToken = {});
    // Clears the faults set so far; an account's seeded faults stay.
    void clearFaults();

    // A state file keeps what the clients changed across restarts: each part
    // of the backend (the REST state, the sign-in stand-in's sessions) stores
    // itself under its own key. Parts attach before useStateFile().
    struct StoredPart {
        std::function<QJsonObject()> save;
        // False, with the reason, when the stored form is unusable.
        std::function<bool(const QJsonObject&, QString* reason)> restore;
    };
    void addStoredPart(const QString& key, StoredPart part);
    // Restores the parts from `path` (a missing file, or `fresh`, starts from
    // the seed) and writes the file after every request from then on. Returns
    // the reason it cannot be used, empty when it can.
    QString useStateFile(const QString& path, bool fresh);
    // Writes the state file at once (atomically); nothing without one.
    void saveState();

    // Every REST request in arrival order, as "METHOD /path".
    QStringList journal() const { return m_journal; }
    void clearJournal() { m_journal.clear(); }

private:
    void addRoutes();
    void addCallRoutes();
    void addPreFlightRoutes();
    void addSeatRoutes();
    void addScriptRoutes();
    void addAppointmentRoutes();
    void addOrganizationRoutes();
    void addCalcomRoutes();
    void addCrashIngestRoutes();
    void addControlRoutes();
    void answer(const QString& rule, const QHttpServerRequest& request, Access access,
                const std::function<QHttpServerResponse()>& make, QHttpServerResponder&& responder);
    std::optional<RouteFault> takeFault(const QString& key);
    static QString faultKey(const QString& method, const QString& rule, const QString& accountToken);
    DevBackendState* findAccount(const std::function<bool(const DevBackendState&)>& matches);
    void setSeededFaults();
    DevBackendState* accountOf(const QHttpServerRequest& request);
    QJsonObject storedBackend() const;
    bool restoreBackend(const QJsonObject& stored, QString* reason);

    DevBackendOptions m_options;
    DevBackendState m_state;
    QString m_loadError;
    QHttpServer m_server;
    quint16 m_port = 0;
    std::function<bool(const QString&)> m_verifyToken;
    std::function<std::optional<QString>(const QString&)> m_userOfToken;
    // The further seeded accounts; the routes read m_state, into which the
    // account of a request is swapped while its handler runs.
    std::vector<DevBackendState> m_accounts;
    QHash<QString, RouteFault> m_faults;  // "[token ]METHOD rule" → fault
    QStringList m_journal;
    std::vector<std::shared_ptr<QHttpServerResponder>> m_held;  // answers that never come
    QHash<QString, StoredPart> m_storedParts;
    QString m_statePath;  // empty: the state lives in memory only
};

}  // namespace tx::dev
