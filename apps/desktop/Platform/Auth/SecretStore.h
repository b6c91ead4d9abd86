#pragma once

#include <QHash>
#include <QString>

#include <QCoroTask>
#include <tl/expected.hpp>

#include <optional>

namespace tx {

// Where the authentication client keeps its client token between runs.
// Operations run and resume on the caller's thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The stored value, none when nothing is stored; the error text otherwise.
    virtual QCoro::Task<tl::expected<std::optional<QString>, QString>> read(QString key) = 0;
    virtual QCoro::Task<tl::expected<void, QString>> write(QString key, QString value) = 0;
    // Removing what is not there succeeds.
    virtual QCoro::Task<tl::expected<void, QString>> remove(QString key) = 0;
};

// Keeps values for the life of the process only.
class MemorySecretStore final : public SecretStore {
public:
    QCoro::Task<tl::expected<std::optional<QString>, QString>> read(QString key) override;
    QCoro::Task<tl::expected<void, QString>> write(QString key, QString value) override;
    QCoro::Task<tl::expected<void, QString>> remove(QString key) override;

private:
    QHash<QString, QString> m_values;
};

// The desktop's Secret Service through QtKeychain, never a plain file. When
// the desktop has no Secret Service, it logs one error line and keeps values
// in memory for the rest of the run.
class KeychainSecretStore final : public SecretStore {
public:
    explicit KeychainSecretStore(QString service = QStringLiteral("com.talvoranex.app"));

    QCoro::Task<tl::expected<std::optional<QString>, QString>> read(QString key) override;
    QCoro::Task<tl::expected<void, QString>> write(QString key, QString value) override;
    QCoro::Task<tl::expected<void, QString>> remove(QString key) override;

    // True once the Secret Service was found missing.
    bool usesMemory() const { return m_memoryOnly; }

private:
    // Switches to memory when `error` says the service is not there.
    bool fellBackToMemory(int error, const QString& text);

    QString m_service;
    bool m_memoryOnly = false;
    MemorySecretStore m_memory;
};

}  // namespace tx
