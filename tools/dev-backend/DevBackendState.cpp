/*
 * Builds the backend's in-memory state from a JSON seed, answers lookups on it, and turns the
 * parts that clients change into JSON and back. fromSeed comes first: it fills the state, moves
 * its dates to today and builds a complete state of its own for each further account by calling
 * itself. restoreStored then lays saved changes over a seeded state, so what toStored leaves out,
 * such as scripts and credits, keeps coming from the seed. Calls live in a map by call ID, while
 * their list entries sit separately in callHistory; endCall updates both.
 */
#include "DevBackendState.h"

#include <QJsonDocument>
#include <QUuid>
#include <QtEndian>

#include <cmath>

namespace tx::dev {
namespace {

// Duplicates collapse, and an element that is not a string becomes the empty string instead of
// being skipped.
QSet<QString> stringSet(const QJsonArray& array) {
    QSet<QString> out;
    for (const QJsonValue& v : array) out.insert(v.toString());
    return out;
}

// Moves an ISO-8601 date-time by whole days, keeping whether it had a fraction.
QJsonValue shiftedDateTime(const QJsonValue& value, qint64 days) {
    const QString text = value.toString();
    const QDateTime at = QDateTime::fromString(text, Qt::ISODateWithMs);
    // Text that does not parse is handed back untouched, so a seed may hold free text here without
    // an error.
    if (!at.isValid()) return value;
    const bool fraction = text.contains(u'.');
    // The result is in UTC whatever offset came in: "2024-05-01T10:00:00+02:00" moved by 3 days
    // gives "2024-05-04T08:00:00Z".
    return at.toUTC().addDays(days).toString(fraction ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                                      : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

void shiftKeys(QJsonObject& object, std::initializer_list<const char*> keys, qint64 days) {
    for (const char* key : keys) {
        const QLatin1StringView name(key);
        // The string check keeps absent and null values as they are, so a call without an end time
        // does not gain an "ended_at" key.
        if (object.value(name).isString()) object.insert(name, shiftedDateTime(object.value(name), days));
    }
}

void shiftEach(QJsonArray& items, std::initializer_list<const char*> keys, qint64 days) {
    for (qsizetype i = 0; i < items.size(); ++i) {
        QJsonObject item = items.at(i).toObject();
        shiftKeys(item, keys, days);
        // at() yields a copy, so the changed object has to be put back into the array.
        items.replace(i, item);
    }
}

// Moves the dates of one state by the same number of days, which keeps the distances between them.
// The proposed appointment is handled apart because its "date" is a plain day without a time.
void shiftDates(DevBackendState& state, qint64 days) {
    shiftKeys(state.credits, {"period_start", "period_end"}, days);
    shiftEach(state.callHistory, {"started_at", "ended_at"}, days);
    shiftEach(state.appointments, {"start", "created_at"}, days);
    const QDate proposed = QDate::fromString(state.proposedAppointment.value(QStringLiteral("date")).toString(), Qt::ISODate);
    if (proposed.isValid())
        state.proposedAppointment.insert(QStringLiteral("date"), proposed.addDays(days).toString(Qt::ISODate));
}

}  // namespace

namespace {

// {"count": N, "name": "Practice script", "coachable_at": [105], "methodology_id": …,
// "objection_catalog_id": …}: N listed scripts named "<name> <i>" (i from 1), with IDs
// derived from the name and position so that every run lists the same ones.
void appendGeneratedScripts(QJsonArray& scripts, const QJsonObject& spec) {
    // Without a "generated_scripts" object in the seed the count is 0 and nothing is appended.
    const int count = spec.value(QStringLiteral("count")).toInt(0);
    const QString name = spec.value(QStringLiteral("name")).toString(QStringLiteral("Script"));
    QSet<int> coachable;
    for (const QJsonValue& position : spec.value(QStringLiteral("coachable_at")).toArray()) coachable.insert(position.toInt());
    // The namespace for the name-based IDs. The same namespace and title give the same ID on each
    // run, so changing either one changes the IDs that clients may have kept.
    const QUuid space(QStringLiteral("5d0f6c3a-2b1e-4c8d-9a7f-0e1d2c3b4a59"));
    for (int i = 1; i <= count; ++i) {
        const QString title = QStringLiteral("%1 %2").arg(name).arg(i);
        QJsonObject script{{QStringLiteral("id"), QUuid::createUuidV5(space, title).toString(QUuid::WithoutBraces)},
                           {QStringLiteral("name"), title},
                           {QStringLiteral("call_type"), QStringLiteral("practice")},
                           {QStringLiteral("language"), QStringLiteral("en")},
                           {QStringLiteral("version"), 1},
                           {QStringLiteral("phases"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("Opening")},
                                                                             {QStringLiteral("order_index"), 0}}}},
                           {QStringLiteral("discovery_rubric"), QJsonArray{}}};
        // Positions count from 0 over the whole list, including the scripts that were there
        // before. With 5 of those, position 105 is reached at i = 101, so "Practice script 101"
        // gets the two IDs.
        if (coachable.contains(scripts.size())) {
            script.insert(QStringLiteral("methodology_id"), spec.value(QStringLiteral("methodology_id")));
            script.insert(QStringLiteral("objection_catalog_id"), spec.value(QStringLiteral("objection_catalog_id")));
        }
        scripts.append(script);
    }
}

}  // namespace

// Returns nothing on the first problem and puts the cause in `reason` if the caller passed one. An
// invalid `today` means the current UTC date; a valid one makes the shifted dates repeatable.
std::optional<DevBackendState> DevBackendState::fromSeed(const QByteArray& json, QString* reason, QDate today) {
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        if (reason) *reason = QStringLiteral("seed is not a JSON object: %1").arg(error.errorString());
        return std::nullopt;
    }
    const QJsonObject root = doc.object();
    // Only the presence of these keys is checked. A value of the wrong type passes and reads as an
    // empty object or array further down.
    for (const char* key : {"organization", "seat", "credits", "scripts", "calcom"}) {
        if (!root.contains(QLatin1StringView(key))) {
            if (reason) *reason = QStringLiteral("seed lacks \"%1\"").arg(QLatin1StringView(key));
            return std::nullopt;
        }
    }

    DevBackendState state;
    state.version = root.value(QStringLiteral("version")).toString(QStringLiteral("dev"));
    const QJsonObject org = root.value(QStringLiteral("organization")).toObject();
    state.organizationID = org.value(QStringLiteral("id")).toString();
    state.consentPolicy = org.value(QStringLiteral("consent_policy")).toObject();
    state.seat = root.value(QStringLiteral("seat")).toObject();
    // Overwrites whatever the seat says, so that seat and organization agree, also when an account
    // replaces just one of the two.
    state.seat.insert(QStringLiteral("organization_id"), state.organizationID);
    state.credits = root.value(QStringLiteral("credits")).toObject();
    state.analysisDailyLimit = root.value(QStringLiteral("analysis_daily_limit")).toInt(20);
    state.scripts = root.value(QStringLiteral("scripts")).toArray();
    // Has to follow the loading of the listed scripts, because the "coachable_at" positions count
    // them too.
    appendGeneratedScripts(state.scripts, root.value(QStringLiteral("generated_scripts")).toObject());
    state.signInSeed = root.value(QStringLiteral("auth")).toObject();
    state.callHistory = root.value(QStringLiteral("call_history")).toArray();
    state.appointments = root.value(QStringLiteral("appointments")).toArray();
    state.proposedAppointment = root.value(QStringLiteral("proposed_appointment")).toObject();
    // Without a "follow_up" object the state keeps its default script; a malformed one rejects the
    // whole seed, with the reason set by the parser.
    if (const QJsonValue followUp = root.value(QStringLiteral("follow_up")); followUp.isObject()) {
        auto script = DevFollowUpScript::fromJson(followUp.toObject(), reason);
        if (!script) return std::nullopt;
        state.followUp = *script;
    }

    const QJsonObject calcom = root.value(QStringLiteral("calcom")).toObject();
    state.calcomValidKeys = stringSet(calcom.value(QStringLiteral("valid_keys")).toArray());
    state.calcomUnavailableKeys = stringSet(calcom.value(QStringLiteral("unavailable_keys")).toArray());
    state.calcomUsername = calcom.value(QStringLiteral("username")).toString();
    state.calcomEventTypes = calcom.value(QStringLiteral("event_types")).toArray();
    const QJsonObject keyTypes = calcom.value(QStringLiteral("key_event_types")).toObject();
    for (auto it = keyTypes.begin(); it != keyTypes.end(); ++it) {
        // The lookup creates the entry even when the list is empty. Such a key then sees no event
        // types at all, whereas a key without an entry sees all of them.
        QSet<qint64>& ids = state.calcomKeyEventTypes[it.key()];
        for (const QJsonValue& id : it.value().toArray()) ids.insert(id.toInteger());
        // A key with its own event types counts as valid without being repeated in "valid_keys".
        state.calcomValidKeys.insert(it.key());
    }
    const QJsonObject connection = calcom.value(QStringLiteral("connection")).toObject();
    state.calcomConnected = connection.value(QStringLiteral("connected")).toBool();
    if (connection.contains(QStringLiteral("event_type_id")))
        state.calcomEventTypeID = connection.value(QStringLiteral("event_type_id")).toInteger();

    const QDate seedDate = QDate::fromString(root.value(QStringLiteral("seed_date")).toString(), Qt::ISODate);
    // Runs after the lists are loaded, since it changes them in place. With a seed date of
    // 2024-05-01 and today 2024-05-11 the shift is 10 days: a call from 2024-04-30 lands on
    // 2024-05-10, still "yesterday". Without a valid seed date the dates stay as written.
    if (seedDate.isValid()) shiftDates(state, seedDate.daysTo(today.isValid() ? today : QDateTime::currentDateTimeUtc().date()));

    // {"accounts": [{"token": …, "user": …, "faults": [...], <root keys to replace>…}]}
    for (const QJsonValue& value : root.value(QStringLiteral("accounts")).toArray()) {
        const QJsonObject account = value.toObject();
        const QString token = account.value(QStringLiteral("token")).toString();
        if (token.isEmpty()) {
            if (reason) *reason = QStringLiteral("an account lacks \"token\"");
            return std::nullopt;
        }
        // An account starts from the root document as it was read, with dates not yet shifted, so
        // the nested call shifts them exactly once.
        QJsonObject merged = root;
        // Without this the nested call would find the same account list again and never end.
        merged.remove(QStringLiteral("accounts"));
        // Keys are replaced whole, not merged in depth: an account that gives its own "calcom"
        // object inherits nothing from the root's.
        for (auto it = account.begin(); it != account.end(); ++it) merged.insert(it.key(), it.value());
        // Going through the same function applies the same checks and defaults to accounts; one
        // bad account fails the whole seed.
        auto parsed = fromSeed(QJsonDocument(merged).toJson(QJsonDocument::Compact), reason, today);
        if (!parsed) return std::nullopt;
        parsed->accountToken = token;
        parsed->accountUser = account.value(QStringLiteral("user")).toString();
        parsed->accountFaults = account.value(QStringLiteral("faults")).toArray();
        state.accounts.push_back(std::move(*parsed));
    }
    return state;
}

// The pointer refers into the call map, so use it before calls are added, removed or restored.
// Null means the ID is unknown.
const DevCall* DevBackendState::findCall(const QString& callID) const {
    const auto it = calls.constFind(callID);
    return it == calls.cend() ? nullptr : &*it;
}

// Takes one chunk of signed 16-bit little-endian samples and measures its loudness as root mean
// square on a scale of 0 to 1. The samples 16384 and -16384 become 0.5 and -0.5, which gives 0.5.
void DevChannelAudio::add(const QByteArray& pcm) {
    // An odd last byte is ignored.
    const qsizetype samples = pcm.size() / 2;
    double sum = 0;
    for (qsizetype i = 0; i < samples; ++i) {
        const double sample = qFromLittleEndian<qint16>(pcm.constData() + 2 * i) / 32768.0;
        sum += sample * sample;
    }
    // An empty chunk has level 0 and still counts as a chunk; the check avoids dividing by zero.
    const double rms = samples > 0 ? std::sqrt(sum / double(samples)) : 0;
    ++chunks;
    if (rms >= kVoiceRMS) ++voicedChunks;
    // This is the level of the loudest chunk, not of the loudest single sample.
    peakRMS = std::max(peakRMS, rms);
}

// The report of what happened in a call, with audio figures, close codes and client actions. It
// leaves out the session token, which toStored includes.
QJsonObject DevCall::toJournal() const {
    QJsonObject channels;
    for (auto it = audio.cbegin(); it != audio.cend(); ++it)
        channels.insert(it.key(), QJsonObject{{QStringLiteral("chunks"), it->chunks},
                                              {QStringLiteral("voiced_chunks"), it->voicedChunks},
                                              {QStringLiteral("peak_rms"), it->peakRMS}});
    QJsonObject journal{{QStringLiteral("call_id"), callID},
                        {QStringLiteral("started_at"), startedAt.toString(Qt::ISODateWithMs)},
                        {QStringLiteral("end_requests"), endRequests},
                        {QStringLiteral("audio"), channels}};
    QJsonArray codes;
    for (const int code : closeCodes) codes.append(code);
    journal.insert(QStringLiteral("close_codes"), codes);
    journal.insert(QStringLiteral("client_actions"), QJsonArray::fromStringList(clientActions));
    // Optional values are left out when unset, so a missing "ended_at" means the call has not
    // ended.
    if (scriptID) journal.insert(QStringLiteral("script_id"), *scriptID);
    if (endedAt) journal.insert(QStringLiteral("ended_at"), endedAt->toString(Qt::ISODateWithMs));
    return journal;
}

// The form fromStored reads back; keep the keys of both in step. Audio figures, close codes and
// client actions are not kept, so they start afresh after a restart.
QJsonObject DevCall::toStored() const {
    QJsonObject stored{{QStringLiteral("call_id"), callID},
                       {QStringLiteral("session_token"), sessionToken},
                       {QStringLiteral("started_at"), startedAt.toString(Qt::ISODateWithMs)},
                       {QStringLiteral("end_requests"), endRequests}};
    if (scriptID) stored.insert(QStringLiteral("script_id"), *scriptID);
    if (endedAt) stored.insert(QStringLiteral("ended_at"), endedAt->toString(Qt::ISODateWithMs));
    return stored;
}

std::optional<DevCall> DevCall::fromStored(const QJsonObject& object) {
    DevCall call;
    call.callID = object.value(QStringLiteral("call_id")).toString();
    call.sessionToken = object.value(QStringLiteral("session_token")).toString();
    call.startedAt = QDateTime::fromString(object.value(QStringLiteral("started_at")).toString(), Qt::ISODateWithMs);
    call.endRequests = object.value(QStringLiteral("end_requests")).toInt();
    if (object.value(QStringLiteral("script_id")).isString()) call.scriptID = object.value(QStringLiteral("script_id")).toString();
    if (object.value(QStringLiteral("ended_at")).isString()) {
        const QDateTime ended = QDateTime::fromString(object.value(QStringLiteral("ended_at")).toString(), Qt::ISODateWithMs);
        // A missing end time means a running call, but one that is present and unreadable rejects
        // the call, as otherwise an ended call would come back as running.
        if (!ended.isValid()) return std::nullopt;
        call.endedAt = ended;
    }
    // ID, token and start time are required; a missing "end_requests" just reads as 0.
    if (call.callID.isEmpty() || call.sessionToken.isEmpty() || !call.startedAt.isValid()) return std::nullopt;
    return call;
}

// Its keys must match those in restoreStored, where a missing key reads as empty or unset.
QJsonObject DevBackendState::toStored() const {
    QJsonArray storedCalls;
    for (const DevCall& call : calls) storedCalls.append(call.toStored());
    QJsonObject byOperation;
    for (auto it = appointmentsByOperation.cbegin(); it != appointmentsByOperation.cend(); ++it)
        byOperation.insert(it.key(), it.value());
    QJsonObject stored{{QStringLiteral("calls"), storedCalls},
                       {QStringLiteral("call_history"), callHistory},
                       {QStringLiteral("appointments"), appointments},
                       {QStringLiteral("appointments_by_operation"), byOperation},
                       {QStringLiteral("analysis_requested_calls"), QJsonArray::fromStringList(analysisRequestedCalls.values())},
                       {QStringLiteral("calcom_connected"), calcomConnected}};
    if (calcomEventTypeID) stored.insert(QStringLiteral("calcom_event_type_id"), *calcomEventTypeID);
    return stored;
}

// Replaces the changeable parts of an already seeded state. Missing keys do not fall back to the
// seed: without "call_history", for example, the seeded history is cleared.
bool DevBackendState::restoreStored(const QJsonObject& stored, QString* reason) {
    const auto fail = [reason](const QString& what) {
        if (reason) *reason = what;
        return false;
    };
    // Calls are the one part that can fail, so they are gathered aside first; on failure the state
    // is still as it was.
    QHash<QString, DevCall> restoredCalls;
    for (const QJsonValue& value : stored.value(QStringLiteral("calls")).toArray()) {
        auto call = DevCall::fromStored(value.toObject());
        if (!call) return fail(QStringLiteral("a stored call is malformed"));
        // The follow-up script is not stored with a call, so a restored call takes the one from
        // the current seed.
        call->followUp = followUp;
        restoredCalls.insert(call->callID, *call);
    }
    calls = std::move(restoredCalls);
    callHistory = stored.value(QStringLiteral("call_history")).toArray();
    appointments = stored.value(QStringLiteral("appointments")).toArray();
    appointmentsByOperation.clear();
    const QJsonObject byOperation = stored.value(QStringLiteral("appointments_by_operation")).toObject();
    for (auto it = byOperation.begin(); it != byOperation.end(); ++it) appointmentsByOperation.insert(it.key(), it->toObject());
    analysisRequestedCalls = stringSet(stored.value(QStringLiteral("analysis_requested_calls")).toArray());
    calcomConnected = stored.value(QStringLiteral("calcom_connected")).toBool();
    // No stored number means no chosen event type, which also drops a choice made by the seed.
    calcomEventTypeID = stored.value(QStringLiteral("calcom_event_type_id")).isDouble()
                            ? std::optional(stored.value(QStringLiteral("calcom_event_type_id")).toInteger())
                            : std::nullopt;
    return true;
}

// Returns false only for an unknown call. Ending a call again succeeds but keeps the first end
// time, so repeated requests do not stretch the duration.
bool DevBackendState::endCall(const QString& callID, const QDateTime& at) {
    const auto it = calls.find(callID);
    if (it == calls.end()) return false;
    if (it->endedAt) return true;
    it->endedAt = at;
    for (qsizetype i = 0; i < callHistory.size(); ++i) {
        QJsonObject item = callHistory.at(i).toObject();
        if (item.value(QStringLiteral("id")).toString() != callID) continue;
        item.insert(QStringLiteral("ended_at"), at.toString(Qt::ISODate));
        item.insert(QStringLiteral("status"), QStringLiteral("completed"));
        // The duration comes from the call's own start time, not from the history entry: 10:00:00
        // to 10:02:05 gives 125. A call without a history entry is still ended.
        item.insert(QStringLiteral("duration_seconds"), it->startedAt.secsTo(at));
        callHistory.replace(i, item);
    }
    return true;
}

// An unknown call and a call nobody asked to end both give 0.
int DevBackendState::endRequestCount(const QString& callID) const {
    const DevCall* call = findCall(callID);
    return call ? call->endRequests : 0;
}

// Changes the first record with this ID in place and returns false if there is none. Unlike
// endCall, completing again overwrites the earlier status and time.
bool DevBackendState::completePreFlight(const QString& recordID, const QString& status, const QDateTime& at) {
    for (DevPreFlightRecord& record : preFlightRecords) {
        if (record.recordID != recordID) continue;
        record.status = status;
        record.completedAt = at;
        return true;
    }
    return false;
}

std::optional<QJsonObject> DevBackendState::findScript(const QString& scriptID) const {
    for (const QJsonValue& v : scripts) {
        const QJsonObject script = v.toObject();
        // Letter case is ignored because the same UUID may be written in upper or lower case.
        if (script.value(QStringLiteral("id")).toString().compare(scriptID, Qt::CaseInsensitive) == 0) return script;
    }
    return std::nullopt;
}

QJsonObject DevBackendState::calcomStatus() const {
    QJsonObject status{{QStringLiteral("connected"), calcomConnected}};
    // While disconnected, the answer holds just "connected": false, even if a username or event
    // type is still set.
    if (!calcomConnected) return status;
    status.insert(QStringLiteral("calcom_username"), calcomUsername);
    for (const QJsonValue& v : calcomEventTypes) {
        const QJsonObject type = v.toObject();
        // The name is added only if the chosen type is in the list; otherwise the status has no
        // "event_type_name".
        if (calcomEventTypeID && type.value(QStringLiteral("event_type_id")).toInteger() == *calcomEventTypeID)
            status.insert(QStringLiteral("event_type_name"), type.value(QStringLiteral("name")));
    }
    return status;
}

QJsonArray DevBackendState::calcomEventTypesFor(const QString& key) const {
    const auto only = calcomKeyEventTypes.constFind(key);
    // No entry means no restriction, which differs from an entry with an empty set, for which the
    // loop below returns nothing.
    if (only == calcomKeyEventTypes.cend()) return calcomEventTypes;
    QJsonArray types;
    // Walking the full list keeps its order and drops IDs of the key that no listed type has.
    for (const QJsonValue& v : calcomEventTypes)
        if (only->contains(v.toObject().value(QStringLiteral("event_type_id")).toInteger())) types.append(v);
    return types;
}

// Missing or wrongly typed texts keep the struct's defaults. The analysis answer, the outcome and
// the count are checked here; the delivery state is taken as given.
std::optional<DevFollowUpScript> DevFollowUpScript::fromJson(const QJsonObject& object, QString* reason) {
    static const QStringList analyses{"eligible",   "requested", "already_requested", "daily_limit", "daily_limit_without_reset",
                                      "unavailable"};
    static const QStringList outcomes{"ready", "ready_without_proposal", "failing"};
    DevFollowUpScript script;
    script.analysis = object.value(QStringLiteral("analysis")).toString(script.analysis);
    script.proposalPendingCount = object.value(QStringLiteral("proposal_pending_count")).toInt(0);
    script.proposalOutcome = object.value(QStringLiteral("proposal_outcome")).toString(script.proposalOutcome);
    script.deliveryState = object.value(QStringLiteral("delivery_state")).toString(script.deliveryState);
    // The prefix names the seed section, because fromSeed passes this reason on unchanged.
    const auto fail = [reason](const QString& what) {
        if (reason) *reason = QStringLiteral("follow_up: ") + what;
        return std::nullopt;
    };
    // Whatever follows the colon is accepted, so "not_eligible:too_short" passes, while
    // "not_eligible" alone is refused.
    if (!analyses.contains(script.analysis) && !script.analysis.startsWith(QStringLiteral("not_eligible:")))
        return fail(QStringLiteral("unknown analysis answer ") + script.analysis);
    if (!outcomes.contains(script.proposalOutcome))
        return fail(QStringLiteral("unknown proposal outcome ") + script.proposalOutcome);
    if (script.proposalPendingCount < 0) return fail(QStringLiteral("proposal_pending_count below 0"));
    return script;
}

}  // namespace tx::dev
