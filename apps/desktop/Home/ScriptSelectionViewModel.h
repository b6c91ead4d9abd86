#pragma once

#include "Backend/CallSessionService.h"
#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Shell/PreferencesStore.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace tx {

class CoachingSessionState;

// The script picker's model: the organisation's scripts, the remembered
// choice (kept in line with the session controller's default script) and a
// short preview of the chosen script. Main thread only; lives for the process.
class ScriptSelectionViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(QVariantList items READ itemsValue NOTIFY itemsChanged)
    Q_PROPERTY(QString loadState READ loadStateText NOTIFY loadStateChanged)
    Q_PROPERTY(QString loadFailure READ loadFailure NOTIFY loadStateChanged)
    Q_PROPERTY(QString selectedScriptID READ selectedScriptIDText NOTIFY selectedScriptIDChanged)
    Q_PROPERTY(QVariantMap preview READ previewValue NOTIFY previewChanged)
    Q_PROPERTY(QString selectedName READ selectedNameText NOTIFY selectionDerivedChanged)
    Q_PROPERTY(bool selectedScriptIsCoachable READ selectedScriptIsCoachable NOTIFY selectionDerivedChanged)
public:
    struct LoadState {
        enum class Kind { Failed, Loading, Loaded, Empty };
        Kind kind = Kind::Loading;
        QString message;  // Failed
        bool operator==(const LoadState&) const = default;
    };
    struct ScriptPreview {
        QStringList phaseNames;
        qint64 discoveryCount = 0;
        bool operator==(const ScriptPreview&) const = default;
    };

    static constexpr qint64 kPageSize = 50;
    static constexpr int kMaxPages = 40;

    ScriptSelectionViewModel(CallSessionService& service, PreferencesStoring& preferences, CoachingSessionState& session,
                             QObject* parent = nullptr);

    const QList<ScriptListItem>& items() const { return m_items; }
    const LoadState& loadState() const { return m_loadState; }
    const std::optional<QUuid>& selectedScriptID() const { return m_selectedScriptID; }
    const std::optional<ScriptPreview>& preview() const { return m_preview; }
    std::optional<QString> selectedName() const;
    bool selectedScriptIsCoachable() const;

    // Reads every page of the listing; a load cancelled or overtaken by a
    // newer one drops its answers.
    QCoro::Task<> load(CancelToken cancel = {});
    void select(const std::optional<QUuid>& id);
    Q_INVOKABLE void selectScript(const QString& id);
    // The preview of the chosen script; an answer for an earlier choice, or
    // for a cancelled load, is dropped.
    QCoro::Task<> loadPreview(CancelToken cancel = {});

    QVariantList itemsValue() const;
    QString loadStateText() const;
    QString loadFailure() const { return m_loadState.message; }
    QString selectedScriptIDText() const;
    QVariantMap previewValue() const;
    QString selectedNameText() const { return selectedName().value_or(QString()); }

signals:
    void itemsChanged();
    void loadStateChanged();
    void selectedScriptIDChanged();
    void previewChanged();
    void selectionDerivedChanged();

private:
    void setLoadState(LoadState state);
    void setSelected(const std::optional<QUuid>& id);
    void setPreview(std::optional<ScriptPreview> preview);
    void pushChoiceToSession();

    CallSessionService& m_service;
    PreferencesStoring& m_preferences;
    QPointer<CoachingSessionState> m_session;
    Logger m_logger{"home-script-picker"};
    QList<ScriptListItem> m_items;
    LoadState m_loadState;
    std::optional<QUuid> m_selectedScriptID;
    std::optional<ScriptPreview> m_preview;
    quint64 m_loadGeneration = 0;
};

}  // namespace tx
