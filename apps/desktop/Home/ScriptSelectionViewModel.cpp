/*
 * Loads the script list page by page and keeps one selected id in step across three places: this
 * model, the preferences and the coaching session. load() checks the remembered id against the
 * fetched list, select() stores a new one, and both end by pushing the id and its name to the
 * session. The two coroutines recheck, after each wait, that the object still exists and their
 * answer is still wanted.
 */
#include "ScriptSelectionViewModel.h"

#include "Session/CoachingSessionState.h"

#include <QSet>

namespace tx {

ScriptSelectionViewModel::ScriptSelectionViewModel(CallSessionService& service, PreferencesStoring& preferences,
                                                   CoachingSessionState& session, QObject* parent)
    : QObject(parent), m_service(service), m_preferences(preferences), m_session(&session) {
    // The session's default wins over the remembered id. Neither is checked against a list until
    // load() has run.
    m_selectedScriptID = session.defaultScriptID() ? session.defaultScriptID() : preferences.lastSelectedScriptID();
}

std::optional<QString> ScriptSelectionViewModel::selectedName() const {
    if (!m_selectedScriptID) return std::nullopt;
    for (const ScriptListItem& item : m_items)
        if (item.id == *m_selectedScriptID) return item.name;
    return std::nullopt;
}

bool ScriptSelectionViewModel::selectedScriptIsCoachable() const {
    // No selection, or an id missing from the list, counts as coachable; only a listed script can
    // answer false.
    if (!m_selectedScriptID) return true;
    for (const ScriptListItem& item : m_items)
        if (item.id == *m_selectedScriptID) return item.isCoachable();
    return true;
}

QCoro::Task<> ScriptSelectionViewModel::load(CancelToken cancel) {
    // The object may be destroyed while the coroutine waits, so self is tested before any member
    // is touched again.
    QPointer<ScriptSelectionViewModel> self(this);
    const quint64 generation = ++m_loadGeneration;
    setLoadState({LoadState::Kind::Loading, {}});

    QList<ScriptListItem> all;
    // Offset paging can return a script twice if the list shifts between requests, so ids already
    // taken are skipped.
    QSet<QUuid> seen;
    bool complete = false;  // ended by a short page
    for (int page = 0; page < kMaxPages; ++page) {
        // The third page (page 2) starts at offset 100; 40 pages of 50 cap a load at 2000 rows.
        auto fetching = m_service.listScripts(kPageSize, page * kPageSize, cancel);
        auto answer = co_await fetching;
        if (!self || cancel.isCancelled() || generation != self->m_loadGeneration) co_return;
        if (!answer) {
            self->m_logger.error(QStringLiteral("listScripts failed: %1").arg(Log::priv(describe(answer.error()))));
            // A failure on any page discards the pages gathered so far and leaves the earlier
            // items and selection in place.
            self->setLoadState({LoadState::Kind::Failed, QStringLiteral("Couldn't load scripts")});
            co_return;
        }
        qsizetype fresh = 0;
        for (const ScriptListItem& item : *answer) {
            if (seen.contains(item.id)) continue;
            seen.insert(item.id);
            all.append(item);
            ++fresh;
        }
        // With 120 scripts the pages hold 50, 50 and 20, and the third ends the loop. With exactly
        // 100, an empty third page does.
        if (answer->size() < kPageSize) {
            complete = true;
            break;
        }
        if (fresh == 0) break;  // a server that ignores the offset
    }

    m_items = all;
    emit itemsChanged();
    const auto remembered = m_preferences.lastSelectedScriptID();
    if (remembered) {
        // A remembered id that was not seen is forgotten only after a complete listing; otherwise
        // it may sit on a page that was never read. With nothing remembered, the current selection
        // stays.
        if (seen.contains(*remembered)) {
            setSelected(remembered);
        } else if (complete) {
            m_preferences.setLastSelectedScriptID(std::nullopt);
            setSelected(std::nullopt);
            m_logger.info(QStringLiteral("Cleared stale persisted script_id (not in current org's list)"));
        }
    }
    // New items can change the selected name and coachability even when the id stays the same.
    emit selectionDerivedChanged();
    pushChoiceToSession();
    setLoadState({m_items.isEmpty() ? LoadState::Kind::Empty : LoadState::Kind::Loaded, {}});
}

void ScriptSelectionViewModel::select(const std::optional<QUuid>& id) {
    // The selection is set first because pushChoiceToSession() reads it back from the member.
    setSelected(id);
    m_preferences.setLastSelectedScriptID(id);
    pushChoiceToSession();
}

void ScriptSelectionViewModel::selectScript(const QString& id) {
    // Text that does not parse gives a null QUuid, so it clears the selection just as empty text
    // does.
    const QUuid uuid(id);
    select(uuid.isNull() ? std::nullopt : std::optional<QUuid>(uuid));
}

QCoro::Task<> ScriptSelectionViewModel::loadPreview(CancelToken cancel) {
    QPointer<ScriptSelectionViewModel> self(this);
    // Copied so the answer can be compared with whatever is selected after the wait.
    const auto requested = m_selectedScriptID;
    if (!requested) {
        setPreview(std::nullopt);
        co_return;
    }
    auto fetching = m_service.fetchScriptRuntimeContext(*requested, cancel);
    auto answer = co_await fetching;
    if (!self || cancel.isCancelled() || self->m_selectedScriptID != requested) co_return;
    if (answer) {
        self->setPreview(ScriptPreview{answer->phaseNames, answer->rubricItems.size()});
        co_return;
    }
    // Clears the preview so that an earlier script's phases are not shown for this one.
    self->setPreview(std::nullopt);
    self->m_logger.error(QStringLiteral("script preview fetch failed (non-fatal): %1").arg(Log::priv(describe(answer.error()))));
}

void ScriptSelectionViewModel::setLoadState(LoadState state) {
    m_loadState = std::move(state);
    emit loadStateChanged();
}

void ScriptSelectionViewModel::setSelected(const std::optional<QUuid>& id) {
    m_selectedScriptID = id;
    emit selectedScriptIDChanged();
    emit selectionDerivedChanged();
}

void ScriptSelectionViewModel::setPreview(std::optional<ScriptPreview> preview) {
    m_preview = std::move(preview);
    emit previewChanged();
}

void ScriptSelectionViewModel::pushChoiceToSession() {
    if (!m_session) return;
    m_session->setDefaultScriptID(m_selectedScriptID);
    // The name is empty when the id is not among the loaded items, for instance before the first
    // load.
    m_session->setActiveScriptName(selectedName());
}

QVariantList ScriptSelectionViewModel::itemsValue() const {
    QVariantList list;
    for (const ScriptListItem& item : m_items)
        list.append(QVariantMap{{QStringLiteral("id"), item.id.toString(QUuid::WithoutBraces)},
                                {QStringLiteral("name"), item.name},
                                {QStringLiteral("coachable"), item.isCoachable()}});
    return list;
}

QString ScriptSelectionViewModel::loadStateText() const {
    switch (m_loadState.kind) {
        case LoadState::Kind::Failed: return QStringLiteral("failed");
        case LoadState::Kind::Loading: return QStringLiteral("loading");
        case LoadState::Kind::Loaded: return QStringLiteral("loaded");
        case LoadState::Kind::Empty: return QStringLiteral("empty");
    }
    return {};
}

QString ScriptSelectionViewModel::selectedScriptIDText() const {
    return m_selectedScriptID ? m_selectedScriptID->toString(QUuid::WithoutBraces) : QString();
}

QVariantMap ScriptSelectionViewModel::previewValue() const {
    if (!m_preview) return {};
    return {{QStringLiteral("phaseNames"), m_preview->phaseNames}, {QStringLiteral("discoveryCount"), m_preview->discoveryCount}};
}

}  // namespace tx
