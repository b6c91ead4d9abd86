#include "Platform/SoftwareUpdate/SoftwareUpdater.h"

#include "Core/Logging.h"
#include "Core/UserDefaults.h"
#include "Platform/HostPolicy.h"

#include <QDesktopServices>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSettings>

#include <utility>

namespace tx::platform {
namespace {

const Logger& log() {
    static const Logger logger("software-update");
    return logger;
}

constexpr qint64 kMaxFeedBytes = 64 * 1024;

}  // namespace

SoftwareUpdater::SoftwareUpdater(Options options, QObject* parent) : QObject(parent), m_options(std::move(options)) {
    if (!m_options.openURL) m_options.openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    if (!m_options.feedURL.isEmpty() && !isSecureOrLoopbackHttp(m_options.feedURL)) {
        log().error(QStringLiteral("Update feed ignored: it must be an https address"));
        m_options.feedURL = QUrl();
    }
    m_schedule.setInterval(m_options.automaticCheckInterval);
    connect(&m_schedule, &QTimer::timeout, this, &SoftwareUpdater::checkForUpdatesInBackground);
}

SoftwareUpdater::~SoftwareUpdater() {
    if (m_reply) {
        m_reply->disconnect(this);  // no outcome is reported from a dying updater
        m_reply->abort();
    }
}

void SoftwareUpdater::startUpdater() {
    if (m_started) return;
    const bool before = canCheckForUpdates();
    m_started = true;
    notifyCanCheck(before);
    applySchedule();
    if (automaticallyChecksForUpdates()) checkForUpdatesInBackground();
}

bool SoftwareUpdater::automaticallyChecksForUpdates() const {
    return !m_options.settings ||
           m_options.settings->value(QLatin1String(userDefaults::kAutomaticallyChecksForUpdates), true).toBool();
}

void SoftwareUpdater::setAutomaticallyChecksForUpdates(bool enabled) {
    if (enabled == automaticallyChecksForUpdates()) return;
    if (m_options.settings) m_options.settings->setValue(QLatin1String(userDefaults::kAutomaticallyChecksForUpdates), enabled);
    applySchedule();
    emit automaticallyChecksForUpdatesChanged(enabled);
}

void SoftwareUpdater::applySchedule() {
    if (m_started && automaticallyChecksForUpdates())
        m_schedule.start();
    else
        m_schedule.stop();
}

bool SoftwareUpdater::checkForUpdates() {
    if (!m_started) return false;
    if (m_checking)
        m_userAsked = true;
    else
        startCheck(true);
    return true;
}

void SoftwareUpdater::checkForUpdatesInBackground() {
    if (canCheckForUpdates()) startCheck(false);
}

void SoftwareUpdater::notifyCanCheck(bool before) {
    if (canCheckForUpdates() != before) emit canCheckForUpdatesChanged(canCheckForUpdates());
}

void SoftwareUpdater::startCheck(bool userInitiated) {
    m_userAsked = userInitiated;
    if (m_options.feedURL.isEmpty() || !m_options.network) {
        // Nothing to ask: no release is announced for this build.
        finishCheck(std::nullopt, false);
        return;
    }
    m_checking = true;
    m_feedTooLarge = false;
    emit canCheckForUpdatesChanged(false);
    QNetworkRequest request(m_options.feedURL);
    request.setTransferTimeout(static_cast<int>(m_options.requestTimeout.count()));
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    // A redirect may not take the check to another origin, nor from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    m_reply = m_options.network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &SoftwareUpdater::onReplyFinished);
    // A feed is a few hundred bytes; stop reading anything much larger.
    connect(m_reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
        if (received > kMaxFeedBytes && m_reply) {
            m_feedTooLarge = true;
            m_reply->abort();
        }
    });
}

void SoftwareUpdater::onReplyFinished() {
    QNetworkReply* reply = m_reply;
    m_reply = nullptr;
    if (!reply) return;
    reply->deleteLater();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        log().error(QStringLiteral("Update check failed: %1").arg(Log::priv(Log::outside(reply->errorString()))));
        finishCheck(std::nullopt, true);
        return;
    }
    const int code = status.toInt();
    if (code < 200 || code > 299) {
        log().error(QStringLiteral("Update check failed: HTTP %1").arg(code));
        finishCheck(std::nullopt, true);
        return;
    }
    const QByteArray body = reply->read(kMaxFeedBytes + 1);
    if (m_feedTooLarge || body.size() > kMaxFeedBytes) {
        log().error(QStringLiteral("Update check failed: feed too large"));
        finishCheck(std::nullopt, true);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        log().error(QStringLiteral("Update check failed: %1").arg(Log::priv(Log::outside(reply->errorString()))));
        finishCheck(std::nullopt, true);
        return;
    }
    const auto item = parseUpdateFeed(body);
    if (!item) {
        log().error(QStringLiteral("Update check failed: %1").arg(item.error()));
        finishCheck(std::nullopt, true);
        return;
    }
    finishCheck(newerThan(*item, m_options.runningVersion), false);
}

void SoftwareUpdater::finishCheck(std::optional<UpdateItem> found, bool failed) {
    const bool wasChecking = std::exchange(m_checking, false);
    const bool userAsked = std::exchange(m_userAsked, false);
    if (!failed) {
        m_found = found;
        if (m_delegate) {
            if (found)
                m_delegate->didFindValidUpdate(found->displayVersion);
            else
                m_delegate->didNotFindUpdate();
        }
        log().info(found ? QStringLiteral("Update found: %1").arg(found->displayVersion) : QStringLiteral("No update found"));
    }
    if (wasChecking) emit canCheckForUpdatesChanged(canCheckForUpdates());
    if (userAsked) {
        const CheckOutcome outcome = failed  ? CheckOutcome::Failed
                                     : found ? CheckOutcome::UpdateAvailable
                                             : CheckOutcome::UpToDate;
        emit userCheckFinished(outcome, found ? found->displayVersion : QString());
    }
}

void SoftwareUpdater::openReleasePage() {
    if (m_found) m_options.openURL(m_found->releasePage);
}

}  // namespace tx::platform
