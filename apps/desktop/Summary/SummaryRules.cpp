/*
 * Turns the state behind a call summary into what its screen shows: a subtitle, metric names, the
 * progress of a bar and the texts around sending a call for analysis. The free functions decide
 * everything and keep no state between calls; moments in time come in as arguments. The
 * SummaryRules members at the end adapt them for QML: they turn QVariant arguments into optionals,
 * absent texts into empty strings, and accept a null model. The analysis texts all start from the
 * model's kind, which decides whether a note, a confirmation or neither is shown.
 */
#include "SummaryRules.h"
#include "BookingRules.h"
#include "SummaryText.h"

#include <algorithm>
#include <cmath>

namespace tx::summary {

using Kind = AnalysisRequestViewModel::Kind;

// An empty script name is skipped like a missing one, so no separator is left with nothing beside
// it. A name, no script and 754 seconds give "Name · 12:34".
QString subtitle(const QString& repName, const std::optional<QString>& scriptName, std::optional<double> duration) {
    QStringList parts{repName};
    if (scriptName && !scriptName->isEmpty()) parts.append(*scriptName);
    if (duration) parts.append(durationText(*duration));
    return parts.join(QStringLiteral(" \u00B7 "));
}

// Modes other than V2 get the longer list, so a newly added mode would too until it is handled
// here.
QStringList visibleMetrics(Coaching::EngineSessionMode mode) {
    if (mode == Coaching::EngineSessionMode::V2) return {QStringLiteral("phases"), QStringLiteral("discovery")};
    return {QStringLiteral("phases"), QStringLiteral("objections"), QStringLiteral("signals"), QStringLiteral("discovery")};
}

double fillProgress(const QDateTime& now, const QDateTime& appearedAt) {
    if (!appearedAt.isValid() || !now.isValid()) return 0;
    const double elapsed = double(appearedAt.msecsTo(now)) / 1000.0;
    // During the delay the quotient is negative and the clamp holds it at 0. At 0.95 s it is (0.95
    // - 0.4) / 1.1 = 0.5, and from 1.5 s on it stays at 1.
    return std::clamp((elapsed - kFillDelaySeconds) / kFillSeconds, 0.0, 1.0);
}

bool startsComplete(const QDateTime& frozenNow, const QDateTime& pinnedAppearedAt) {
    // 1500 ms is kFillDelaySeconds plus kFillSeconds; a change to either has to be carried over
    // here by hand.
    return frozenNow.isValid() && pinnedAppearedAt.isValid() && pinnedAppearedAt.msecsTo(frozenNow) >= 1500;
}

QString accessibilityLabel(Coaching::EngineSessionMode mode, int score) {
    // The score is left out of the V2 label, whatever value is passed.
    if (mode == Coaching::EngineSessionMode::V2) return QStringLiteral("Call summary");
    return QStringLiteral("Call summary \u2014 quality score %1 out of 100").arg(score);
}

QString metricLabel(const QString& metric) { return metric.toUpper(); }

QString reasonText(const QString& reason) {
    if (reason == u"call_type_not_set") return QStringLiteral("This script has no analysis type yet. Ask your manager.");
    if (reason == u"no_customer_speech") return QStringLiteral("No customer speech in this call.");
    if (reason == u"unsupported_group") return QStringLiteral("German discovery calls can\u2019t be analysed yet.");
    if (reason == u"in_progress") return QStringLiteral("The transcript is still being finished. Try again in a moment.");
    if (reason == u"before_launch") return QStringLiteral("This call was made before analysis was switched on.");
    // An unknown or empty reason code ends here, so the user still gets a sentence and not the raw
    // code.
    return QStringLiteral("This call can\u2019t be sent for analysis.");
}

QString localTime(const QDateTime& instant, const QTimeZone& zone) {
    // The locale is fixed so that the time reads the same under any system language. The zone is
    // applied first: 13:05 UTC in a zone two hours ahead gives "15:05".
    return QLocale(QLocale::English, QLocale::UnitedKingdom).toString(instant.toTimeZone(zone), QStringLiteral("HH:mm"));
}

std::optional<QString> note(const AnalysisRequestViewModel::State& state, const QTimeZone& zone) {
    switch (state.kind) {
        case Kind::Ready:
        case Kind::Sending: return QStringLiteral("Results appear in your web dashboard, not here.");
        case Kind::Sent:
        // No note once the call is sent, because confirmation() has the text for these two kinds.
        case Kind::AlreadySent: return std::nullopt;
        case Kind::NotEligible: return reasonText(state.reason);
        case Kind::DailyLimit:
            // The limit is mentioned only when there is a reset time to give; otherwise the text
            // stays general.
            if (state.resetsAt)
                return QStringLiteral("Daily analysis limit reached. Try again after %1.").arg(localTime(*state.resetsAt, zone));
            return QStringLiteral("Analysis isn\u2019t available right now. Try again later.");
        case Kind::Unavailable: return QStringLiteral("Analysis isn\u2019t available for this call.");
        case Kind::Failed: return QStringLiteral("Couldn\u2019t send this call for analysis. Try again.");
    }
    return std::nullopt;
}

std::optional<QString> confirmation(Kind kind) {
    if (kind == Kind::Sent)
        return QStringLiteral("Sent for analysis. Insights will appear in your dashboard in about 10 minutes.");
    if (kind == Kind::AlreadySent) return QStringLiteral("Already sent for analysis. Insights will appear in your dashboard.");
    return std::nullopt;
}

// Ready and Sending have a note on screen but announce nothing. The kinds under default reuse
// note(), so the announced and the shown text cannot drift apart.
std::optional<QString> announcement(const AnalysisRequestViewModel::State& state, const QTimeZone& zone) {
    switch (state.kind) {
        case Kind::Sent: return QStringLiteral("Sent for analysis.");
        case Kind::AlreadySent: return QStringLiteral("Already sent for analysis.");
        case Kind::Ready:
        case Kind::Sending: return std::nullopt;
        default: return note(state, zone);
    }
}

QString sendButtonLabel(Kind kind) {
    return kind == Kind::Sending ? QStringLiteral("Sending\u2026") : QStringLiteral("Send for analysis");
}

// ---------------------------------------------------------------- for the views

QString SummaryRules::subtitle(const QString& repName, const QVariant& scriptName, const QVariant& duration) const {
    const std::optional<QString> script =
        scriptName.isValid() && !scriptName.isNull() ? std::optional(scriptName.toString()) : std::nullopt;
    const std::optional<double> seconds =
        duration.isValid() && !duration.isNull() ? std::optional(duration.toDouble()) : std::nullopt;
    // The namespace is spelled out because a plain subtitle() would find the member function
    // first.
    return summary::subtitle(repName, script, seconds);
}
QStringList SummaryRules::visibleMetrics(Coaching::EngineSessionMode mode) const { return summary::visibleMetrics(mode); }
double SummaryRules::fillProgress(const QDateTime& now, const QDateTime& appearedAt) const {
    return summary::fillProgress(now, appearedAt);
}
bool SummaryRules::startsComplete(const QDateTime& frozenNow, const QDateTime& pinnedAppearedAt) const {
    return summary::startsComplete(frozenNow, pinnedAppearedAt);
}
QString SummaryRules::accessibilityLabel(Coaching::EngineSessionMode mode, int score) const {
    return summary::accessibilityLabel(mode, score);
}
QString SummaryRules::metricLabel(const QString& metric) const { return summary::metricLabel(metric); }
QString SummaryRules::analysisNote(AnalysisRequestViewModel* model) const {
    // No zone is passed, so a reset time is shown in the system's time zone.
    return model ? note(model->state()).value_or(QString()) : QString();
}
QString SummaryRules::analysisConfirmation(AnalysisRequestViewModel* model) const {
    return model ? confirmation(model->stateKind()).value_or(QString()) : QString();
}
QString SummaryRules::analysisAnnouncement(AnalysisRequestViewModel* model) const {
    return model ? announcement(model->state()).value_or(QString()) : QString();
}
QString SummaryRules::analysisButtonLabel(AnalysisRequestViewModel* model) const {
    // Without a model the button is labelled as for Ready.
    return sendButtonLabel(model ? model->stateKind() : Kind::Ready);
}

}  // namespace tx::summary
