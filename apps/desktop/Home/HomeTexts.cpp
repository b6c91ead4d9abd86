/*
 * Turns view-model state and wire strings into display strings, maps and row lists by calling the
 * functions in hometext. Inputs arrive loosely typed, so each call first decodes them: enum words
 * are matched back to enumerators, and an optional "now" becomes a concrete time. The typed result
 * is then flattened again, with enums as lower-case words and missing optionals as empty strings.
 * Input that can't be decoded gives an empty string, map or list instead of an error. The methods
 * keep no state of their own, so a caller has to ask again when the models change.
 */
#include "HomeTexts.h"

#include "Home/HomeText.h"

namespace tx {

namespace {

// A null variant, or one that doesn't convert to a date, yields an invalid QDateTime, and the real
// clock is used instead. The fallback is in UTC; the zone for display is passed on separately.
QDateTime nowOr(const QVariant& now) {
    const QDateTime frozen = now.toDateTime();
    return frozen.isValid() ? frozen : QDateTime::currentDateTimeUtc();
}
// Uses the same validity test as nowOr, so the choice of zone and the choice of clock can't
// disagree for one value.
bool isFrozen(const QVariant& now) { return now.toDateTime().isValid(); }

// Inverts toWire by trying each candidate, which keeps the spelling of the words in one place. A
// status left out of this list would never match, and its pill texts would come out empty.
std::optional<HomeAggregateStatus> statusFromWire(const QString& text) {
    for (auto status : {HomeAggregateStatus::Ready, HomeAggregateStatus::Attention, HomeAggregateStatus::Blocked})
        if (toWire(status) == text) return status;
    return std::nullopt;
}

// Same reverse lookup as statusFromWire. A new banner kind has to be added to the list too, or
// banner() returns an empty map for it.
std::optional<HomeBannerState::Kind> bannerKindFromWire(const QString& text) {
    using K = HomeBannerState::Kind;
    for (auto kind : {K::CallAppNotRunning, K::CallAppSilent, K::LowCredits, K::MicrophoneOff, K::ScreenRecordingOff,
                      K::OutOfCredits, K::Welcome})
        if (toWire(kind) == text) return kind;
    return std::nullopt;
}

// A block kind that isn't listed here makes blockCaption() return an empty map, without even a
// "kind" key.
std::optional<StartBlock::Kind> blockKindFromWire(const QString& text) {
    using K = StartBlock::Kind;
    for (auto kind : {K::AppNotRunning, K::AppNotAudioReady, K::PreFlightRequired, K::ServerUnreachable, K::MicrophonePermission,
                      K::ScreenRecordingPermission, K::ConsentAttestationRequired})
        if (toWire(kind) == text) return kind;
    return std::nullopt;
}

}  // namespace

QString HomeTexts::noSoundServerText() const { return QString::fromUtf16(hometext::kNoSoundServerText); }

// The header texts use the system zone even when "now" is supplied; only the card rows go through
// cardTimeZone.
QString HomeTexts::greeting(const QString& greetingName, const QVariant& now) const {
    return hometext::greeting(greetingName, nowOr(now), QTimeZone::systemTimeZone());
}

QString HomeTexts::dateLine(const QVariant& now) const {
    return hometext::dateLine(nowOr(now), QTimeZone::systemTimeZone(), QLocale());
}

QVariantMap HomeTexts::banner(const QVariantMap& bannerState) const {
    const auto kind = bannerKindFromWire(bannerState.value(QStringLiteral("kind")).toString());
    if (!kind) return {};
    // Absent keys do no harm here: a missing "displayName" reads as an empty string and a missing
    // "remaining" as 0.
    const auto content = hometext::banner({*kind, bannerState.value(QStringLiteral("displayName")).toString(),
                                           bannerState.value(QStringLiteral("remaining")).toLongLong()});
    // Indexed by the enum's integer value, so the order must follow BannerContent::Tint: Danger is
    // 1 and picks "danger". Reordering or extending the enum means changing this array as well.
    static const char* tints[] = {"warning", "danger", "accent"};
    // An absent action title or pane becomes an empty string, so the receiver tests for emptiness
    // and can't tell absent from empty.
    return {{QStringLiteral("tint"), QString::fromLatin1(tints[int(content.tint)])},
            {QStringLiteral("iconName"), content.iconName},
            {QStringLiteral("headline"), content.headline},
            {QStringLiteral("detail"), content.detail},
            {QStringLiteral("actionTitle"), content.actionTitle.value_or(QString())},
            {QStringLiteral("pane"), content.settingsPane.value_or(QString())}};
}

bool HomeTexts::isStacked(double viewportWidth) const { return hometext::isStacked(viewportWidth); }
double HomeTexts::railWidth(double viewportWidth) const { return hometext::railWidth(viewportWidth); }

// Only the vertical extent matters to the caller, so x and width are filled in. The width is 1
// because QRectF counts a rectangle of zero width as empty. The frame is always present on this
// path, never nullopt.
bool HomeTexts::startSectionPinned(double top, double height, double viewportHeight) const {
    return hometext::startSectionPinned(QRectF(0, top, 1, height), viewportHeight);
}

QString HomeTexts::pillHeadline(const QString& status) const {
    const auto s = statusFromWire(status);
    return s ? hometext::pillHeadline(*s) : QString();
}

QString HomeTexts::pillCreditsText(HomeViewModel* model) const {
    return model ? hometext::pillCreditsText(model->credits()) : QString();
}

// Needs both a known status and a model; if either is missing the label is empty, not partial.
QString HomeTexts::pillAccessibilityLabel(const QString& status, HomeViewModel* model) const {
    const auto s = statusFromWire(status);
    return s && model ? hometext::pillAccessibilityLabel(*s, model->credits()) : QString();
}

QString HomeTexts::serverDetail(HomeViewModel* model) const {
    return model ? hometext::serverDetail(model->health()) : QString();
}

QString HomeTexts::creditsLineDetail(HomeViewModel* model) const {
    return model ? hometext::creditsLineDetail(model->credits()) : QString();
}

// Unlike the model-based texts, a null view model isn't blank here: it reads as no call app
// chosen.
QString HomeTexts::callAppDetail(CaptureTargetViewModel* capture) const {
    return hometext::callAppDetail(capture ? capture->status() : CaptureStatus::noneChosen());
}

QString HomeTexts::passedText(const QVariant& passedAt, const QVariant& now) const {
    const QDateTime at = passedAt.toDateTime();
    return at.isValid() ? hometext::passedText(at, nowOr(now), QLocale()) : QString();
}

QVariantMap HomeTexts::blockCaption(const QVariantMap& block) const {
    const auto kind = blockKindFromWire(block.value(QStringLiteral("kind")).toString());
    if (!kind) return {};
    const auto caption = hometext::blockCaption({*kind, block.value(QStringLiteral("displayName")).toString()});
    // Must stay in the order of BlockCaption::Kind, since the enum value is the index:
    // ReasonWithMicOnlyFallback is 2 and gives the third word.
    static const char* kinds[] = {"none", "reason", "reasonWithMicOnlyFallback", "reasonWithSettingsLink"};
    return {{QStringLiteral("kind"), QString::fromLatin1(kinds[int(caption.kind)])},
            {QStringLiteral("text"), caption.text},
            {QStringLiteral("pane"), caption.pane}};
}

QVariantList HomeTexts::recentCallRows(HomeViewModel* model, const QVariant& now) const {
    QVariantList rows;
    // The loaded check must come before value() is dereferenced below. Loading and failed states
    // therefore look the same as an empty list to the caller.
    if (!model || !model->recentCalls().isLoaded()) return rows;
    // Read once for the whole list, so rows built across midnight still share one idea of today.
    const QDateTime at = nowOr(now);
    const QTimeZone zone = hometext::cardTimeZone(isFrozen(now));
    for (const CallHistoryItem& call : *model->recentCalls().value()) {
        const auto result = hometext::callResult(call);
        const QString score = call.qualityScore ? hometext::scoreText(*call.qualityScore) : QString();
        QString tagKind = QStringLiteral("neutral");
        // A missing end time is tested first and wins: a call with status "errored" but no endedAt
        // is tagged "open", not "error".
        if (!call.endedAt)
            tagKind = QStringLiteral("open");
        else if (call.status == QLatin1String("errored"))
            tagKind = QStringLiteral("error");
        rows.append(
            QVariantMap{{QStringLiteral("id"), call.id.toString(QUuid::WithoutBraces)},
                        {QStringLiteral("dateText"), hometext::callDateText(call.startedAt, at, zone)},
                        {QStringLiteral("durationText"), hometext::durationText(call.durationSeconds)},
                        {QStringLiteral("result"), result == hometext::CallResult::Scored      ? QStringLiteral("scored")
                                                   : result == hometext::CallResult::NotScored ? QStringLiteral("notScored")
                                                                                               : QStringLiteral("other")},
                        {QStringLiteral("score"), score},
                        {QStringLiteral("tagText"), hometext::callTagText(call)},
                        {QStringLiteral("tagKind"), tagKind}});
    }
    return rows;
}

QString HomeTexts::recentCallsCountText(int count) const { return hometext::recentCallsCountText(count); }

QVariantList HomeTexts::appointmentRows(HomeViewModel* model, const QVariant& now) const {
    QVariantList rows;
    if (!model || !model->bookedAppointments().isLoaded()) return rows;
    const QDateTime at = nowOr(now);
    const QTimeZone zone = hometext::cardTimeZone(isFrozen(now));
    // At most 4 appointments are shown; displayOrder settles which ones and in what order,
    // measured against the same time as the row texts.
    for (const BookedAppointmentDTO& a : hometext::displayOrder(*model->bookedAppointments().value(), at, 4)) {
        // The badge's colour kind is derived below by comparing this text with literals. Rewording
        // it in appointmentBadgeText without changing them here would turn the badge "neutral".
        const QString badge = hometext::appointmentBadgeText(a);
        rows.append(QVariantMap{
            {QStringLiteral("id"), a.id},
            {QStringLiteral("timeText"), hometext::appointmentTimeText(a.start, at, zone)},
            {QStringLiteral("title"), a.attendeeName.value_or(hometext::kindLabel(a.kind))},
            {QStringLiteral("subtitle"), hometext::appointmentSubtitle(a, at, zone)},
            {QStringLiteral("badgeText"), badge},
            {QStringLiteral("badgeKind"), badge == QLatin1String("Calendar booked")           ? QStringLiteral("positive")
                                          : badge == QLatin1String("Calendar status pending") ? QStringLiteral("open")
                                                                                              : QStringLiteral("neutral")}});
    }
    return rows;
}

QString HomeTexts::appointmentCountText(int count) const { return hometext::appointmentCountText(count); }

QVariantMap HomeTexts::scriptRow(ScriptSelectionViewModel* scripts) const {
    if (!scripts) return {};
    using K = ScriptSelectionViewModel::LoadState::Kind;
    const auto& preview = scripts->preview();
    QString caption;
    // The caption stays empty in just one case, loaded scripts with a coachable selection; the
    // other states explain themselves, and a failure shows the view model's own message.
    switch (scripts->loadState().kind) {
        case K::Loading: caption = QStringLiteral("Loading scripts…"); break;
        case K::Loaded:
            if (!scripts->selectedScriptIsCoachable())
                caption = QStringLiteral("Not ready for coaching — ask your manager to add a methodology and an objection list.");
            break;
        case K::Empty: caption = QStringLiteral("No scripts in your organization yet — calls run uncoached."); break;
        case K::Failed: caption = scripts->loadState().message; break;
    }
    QVariantList items;
    // Scripts that aren't coachable stay in the list but are marked as not enabled. With nothing
    // selected, the empty optional equals no id, so no item is marked selected.
    for (const ScriptListItem& item : scripts->items())
        items.append(QVariantMap{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("title"), hometext::scriptItemTitle(item)},
                                 {QStringLiteral("enabled"), item.isCoachable()},
                                 {QStringLiteral("selected"), scripts->selectedScriptID() == item.id}});
    // The label gets the name and the fact of a selection separately, so a selected script without
    // a known name can be told from no selection. The subtitle is empty until a preview exists.
    return {
        {QStringLiteral("label"), hometext::scriptLabelText(scripts->selectedName(), scripts->selectedScriptID().has_value())},
        {QStringLiteral("subtitle"),
         preview ? hometext::scriptSubtitle(preview->phaseNames.size(), preview->discoveryCount) : QString()},
        {QStringLiteral("caption"), caption},
        {QStringLiteral("items"), items}};
}

// A null view model gives the row for no chosen app, so all six keys are present in every case.
QVariantMap HomeTexts::captureRow(CaptureTargetViewModel* capture) const {
    const auto row = hometext::captureRow(capture ? capture->status() : CaptureStatus::noneChosen());
    return {{QStringLiteral("value"), row.value},
            {QStringLiteral("subtitle"), row.subtitle},
            {QStringLiteral("tag"), row.tag},
            {QStringLiteral("tagKind"), row.tagKind},
            {QStringLiteral("accessibilityValue"), row.accessibilityValue},
            {QStringLiteral("caption"), row.caption}};
}

}  // namespace tx
