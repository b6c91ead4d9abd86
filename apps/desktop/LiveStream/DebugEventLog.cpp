/*
 * Renders live events as short text lines and keeps a bounded list of them for views. An event
 * enters through consume(), which formats it on the calling thread and then hands the finished
 * entry to append() on the model's thread. append() is where m_entries changes, and it brackets
 * each change with the model's begin and end calls so that attached views stay in step. The row
 * list, currentCallID and onReceipt carry no lock; they rely on being used from the model's
 * thread.
 */
#include "DebugEventLog.h"

#include "Core/SerialExecutor.h"

#include <algorithm>

namespace tx {
namespace {

// The precision travels as the int argument that "*" consumes, so fixed(0.876, 2) gives "0.88" and
// fixed(412.6, 0) gives "413".
QString fixed(double value, int decimals) { return QString::asprintf("%.*f", decimals, value); }
QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }
QString label(WSEventType type) { return QString(rawValue(type)); }

// Merges the call operators of several lambdas into one visitor, so that overload resolution picks
// the lambda by the event's type.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

using Line = std::pair<QString, QString>;

}  // namespace

// Picks one lambda per alternative of the variant and returns the label with its summary. There is
// no catch-all lambda, so a new alternative in WSInboundEvent stops the build here until it gets
// its own line. All lambdas must return Line, because std::visit needs one common result type.
Line DebugEventEntry::format(const WSInboundEvent& event) {
    return std::visit(
        Overloaded{
            [](const TranscriptDelta& e) {
                // Speaker "rep" with the text Hi gives rep: "Hi", and a final turn adds " (final)"
                // after the closing quote.
                return Line(label(WSEventType::TranscriptDelta), e.speaker + QStringLiteral(": ") + quoted(e.text) +
                                                                     (e.isFinal ? QStringLiteral(" (final)") : QString()));
            },
            [](const CardUpdate& e) { return Line(label(WSEventType::CardUpdate), e.intent + QStringLiteral(" — ") + e.status); },
            [](const CardField& e) { return Line(label(WSEventType::CardField), e.field + QLatin1Char('=') + e.value); },
            [](const CardPhrasePreview& e) { return Line(label(WSEventType::CardPhrasePreview), e.phrase); },
            [](const ChipUpdate& e) {
                return Line(label(WSEventType::ChipUpdate),
                            e.chip + QLatin1Char('=') + fixed(e.value, 2) + QStringLiteral(" (") + e.label + QLatin1Char(')'));
            },
            [](const PhaseTransition& e) {
                // A transition without an earlier phase shows a dash in its place, so index 2 into
                // "Close" reads "— → Close [#2]".
                return Line(label(WSEventType::PhaseTransition), e.fromPhase.value_or(QStringLiteral("—")) +
                                                                     QStringLiteral(" → ") + e.toPhase + QStringLiteral(" [#") +
                                                                     QString::number(e.phaseIndex) + QLatin1Char(']'));
            },
            [](const ObjectionFire& e) {
                return Line(label(WSEventType::ObjectionFire), e.tag + QStringLiteral(" (") + e.category + QLatin1Char(')'));
            },
            [](const SignalFire& e) {
                return Line(label(WSEventType::SignalFire),
                            e.tag + QStringLiteral(" (conf=") + fixed(e.confidence, 2) + QLatin1Char(')'));
            },
            [](const ObjectionCandidate& e) {
                return Line(label(WSEventType::ObjectionCandidate), e.tag + QStringLiteral(" ⚡") + quoted(e.matchedPhrase));
            },
            [](const SignalCandidate& e) {
                return Line(label(WSEventType::SignalCandidate), e.tag + QStringLiteral(" ⚡") + quoted(e.matchedPhrase));
            },
            [](const DiscoveryTick& e) { return Line(label(WSEventType::DiscoveryTick), e.itemName); },
            [](const GuidanceUpdate& e) {
                // A goal counts as open unless its status is exactly "answered" or "unavailable",
                // so an empty or unfamiliar status counts too. Goals with the statuses "answered",
                // "asked" and "" give 2 open.
                const auto open = std::count_if(e.goals.begin(), e.goals.end(), [](const GuidanceGoal& g) {
                    return g.status != QLatin1StringView("answered") && g.status != QLatin1StringView("unavailable");
                });
                return Line(label(WSEventType::GuidanceUpdate), e.direction.kind + QStringLiteral(" — ") + e.status +
                                                                    QStringLiteral(" (") + QString::number(open) +
                                                                    QStringLiteral(" open)"));
            },
            [](const InterventionUpdate& e) {
                // An update without a kind is shown as "help": sequence 7 then reads "#7 help: "
                // followed by the phrase.
                return Line(label(WSEventType::InterventionUpdate),
                            QLatin1Char('#') + QString::number(e.sequence) + QLatin1Char(' ') +
                                e.kind.value_or(QStringLiteral("help")) + QStringLiteral(": ") + e.phrase);
            },
            [](const InterventionRelease& e) {
                return Line(label(WSEventType::InterventionRelease),
                            QLatin1Char('#') + QString::number(e.sequence) + QLatin1Char(' ') + e.reason);
            },
            [](const CallMetrics& e) {
                return Line(label(WSEventType::CallMetrics), QStringLiteral("p50=") + fixed(e.latencyP50Ms, 0) +
                                                                 QStringLiteral("ms p95=") + fixed(e.latencyP95Ms, 0) +
                                                                 QStringLiteral("ms"));
            },
            [](const WSError& e) {
                return Line(label(WSEventType::Error),
                            QLatin1Char('[') + e.severity + QStringLiteral("] ") + e.code + QStringLiteral(": ") + e.message);
            },
            [](const ClientHeartbeat&) { return Line(label(WSEventType::ClientHeartbeat), QString()); },
            [](const AudioQueuePressure& e) {
                return Line(label(WSEventType::AudioQueuePressure), e.channel + QStringLiteral(" → ") + e.level);
            },
            [](const CustomerAudioStarved& e) {
                return Line(label(WSEventType::CustomerAudioStarved),
                            QStringLiteral("starved=") + (e.starved ? QStringLiteral("true") : QStringLiteral("false")));
            },
            [](const CallAutoEndWarning& e) {
                return Line(label(WSEventType::CallAutoEndWarning),
                            e.reason + QStringLiteral(" in ") + QString::number(e.secondsRemaining) + QLatin1Char('s'));
            },
            [](const CallAutoEndCleared& e) { return Line(label(WSEventType::CallAutoEndCleared), e.reason); },
            [](const CallEnded& e) { return Line(label(WSEventType::CallEnded), e.reason); },
            [](const UnknownEvent& e) { return Line(QStringLiteral("unknown:") + e.type, QString()); },
        },
        event);
}

// std::get_if yields null when the event holds another alternative, so each test doubles as a type
// check. Other events give an empty optional rather than 0, which keeps them apart from a real
// sequence number 0.
std::optional<qint64> DebugEventEntry::sequenceOf(const WSInboundEvent& event) {
    if (const auto* update = std::get_if<InterventionUpdate>(&event)) return update->sequence;
    if (const auto* release = std::get_if<InterventionRelease>(&event)) return release->sequence;
    return std::nullopt;
}

DebugEventLogViewModel::DebugEventLogViewModel(QObject* parent) : QAbstractListModel(parent) {}

// The list is flat: a valid parent is one of the rows, and rows have no children.
int DebugEventLogViewModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant DebugEventLogViewModel::data(const QModelIndex& index, int role) const {
    // Rejects an invalid index, one of another model, and a row past the end, so at() below stays
    // within the list.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) return {};
    const DebugEventEntry& entry = m_entries.at(index.row());
    // An empty optional becomes an invalid QVariant. Presence alone is tested, so a sequence of 0
    // still comes back as a valid 0.
    auto optional = [](const auto& value) { return value ? QVariant::fromValue(*value) : QVariant(); };
    switch (role) {
        case IdRole: return entry.id;
        case CallIDRole: return optional(entry.callID);
        case TimestampRole: return entry.timestamp;
        case TypeLabelRole:
        case Qt::DisplayRole: return entry.typeLabel;
        case SummaryRole: return entry.summary;
        case SequenceRole: return optional(entry.sequence);
        case RenderedAtRole: return optional(entry.renderedAt);
        default: return {};
    }
}

QHash<int, QByteArray> DebugEventLogViewModel::roleNames() const {
    // These names are what QML delegates bind to, so renaming one breaks its bindings without a
    // compile error. The map replaces the base class's names, which leaves Qt::DisplayRole without
    // one.
    return {{IdRole, "id"},           {CallIDRole, "callID"},     {TimestampRole, "timestamp"},  {TypeLabelRole, "typeLabel"},
            {SummaryRole, "summary"}, {SequenceRole, "sequence"}, {RenderedAtRole, "renderedAt"}};
}

// Not a coroutine itself: it returns the task made by invokeOn, so the formatting is done before
// the caller gets that task.
QCoro::Task<> DebugEventLogViewModel::consume(WSInboundEvent event) {
    // The entry is built on the caller's thread; only the append runs on the model's.
    auto [typeLabel, summary] = DebugEventEntry::format(event);
    // The time is taken before the change of thread, so it marks the receipt and not the append.
    // The call id stays empty until append() fills it in.
    DebugEventEntry entry{QUuid::createUuid(), std::nullopt, QDateTime::currentDateTimeUtc(),
                          typeLabel,           summary,      DebugEventEntry::sequenceOf(event),
                          std::nullopt};
    // The lambda holds its own copy of the entry, because the locals here end when this function
    // returns, which may be before the append runs.
    return invokeOn(this, [this, entry] { append(entry); });
}

// Adds one entry at the end, reports it, then drops the oldest rows beyond kCapacity. Must run on
// the model's thread.
void DebugEventLogViewModel::append(DebugEventEntry entry) {
    // Read here and not in consume(), so currentCallID needs no lock; the entry gets the call that
    // is current when it is appended.
    entry.callID = currentCallID;
    const int before = count();
    beginInsertRows({}, before, before);
    m_entries.append(entry);
    endInsertRows();
    // Runs once the row is in the model but before trimming, so a handler can already find the id,
    // and with a full log it sees 101 rows. The test is needed because calling an empty
    // std::function throws.
    if (onReceipt) onReceipt(entry.id, entry.timestamp);
    // With 100 rows kept, the 101st gives an excess of 1 and removes rows 0 to 0, the oldest. The
    // last index is inclusive, hence the minus one.
    if (const qsizetype excess = m_entries.size() - kCapacity; excess > 0) {
        beginRemoveRows({}, 0, static_cast<int>(excess) - 1);
        m_entries.remove(0, excess);
        endRemoveRows();
    }
    // Below capacity the count has grown by one. In a full log it goes from 100 to 101 and back to
    // 100, so no signal is sent although the rows changed.
    if (count() != before) emit countChanged();
}

}  // namespace tx
