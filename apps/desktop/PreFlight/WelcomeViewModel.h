#pragma once

#include "Backend/CallSessionService.h"
#include "Core/Cancellation.h"
#include "Core/Logging.h"
#include "Core/TileState.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <optional>

namespace tx {

// The welcome screen's model: the organisation's consent policy, loaded each
// time the screen is shown. Lives for the whole process; main thread only.
class WelcomeViewModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made at start-up")
    Q_PROPERTY(ConsentKind consentKind READ consentKind NOTIFY consentChanged)
    // The line for the consent card; empty when no card shows.
    Q_PROPERTY(QString consentLine READ consentLine NOTIFY consentChanged)

public:
    enum class ConsentKind { Loading, Loaded, Failed };
    Q_ENUM(ConsentKind)

    explicit WelcomeViewModel(CallSessionService& service, QObject* parent = nullptr);

    const TileState<ConsentPolicyResponse>& consent() const { return m_consent; }
    ConsentKind consentKind() const;
    QString consentLine() const;

    // Ends in loaded or failed; a cancelled load, or one answered for an
    // earlier user, changes nothing and logs nothing.
    QCoro::Task<> load(CancelToken cancel = {});
    // The screen's task: started when it is shown, cancelled when it goes.
    Q_INVOKABLE void startLoad();
    Q_INVOKABLE void cancelLoad();

    static std::optional<QString> resolveConsentLine(const std::optional<ConsentPolicyResponse>& policy);

public slots:
    // Another user signed in: the earlier user's policy is not theirs.
    void signedInUserChanged();

signals:
    void consentChanged();

private:
    void setConsent(TileState<ConsentPolicyResponse> consent);

    CallSessionService& m_service;
    Logger m_logger{"welcome"};
    TileState<ConsentPolicyResponse> m_consent = TileState<ConsentPolicyResponse>::loading();
    quint64 m_userGeneration = 0;
    CancelToken m_screenLoad;
};

}  // namespace tx
