/*
 * Keeps secrets under string keys, either in a hash of this process or in the desktop's keychain
 * through QtKeychain jobs. A keychain operation builds a job, awaits it through run, then sorts
 * the outcome into success, a lasting move to memory, or an error text. After that move the
 * operations start no more jobs and go straight to the memory store.
 */
#include "Platform/Auth/SecretStore.h"

#include "Core/Logging.h"

#include <qt6keychain/keychain.h>

#include <QCoroSignal>

#include <memory>

namespace tx {
namespace {

const Logger& secretStoreLogger() {
    static const Logger log("secret-store");
    return log;
}

// Starts `job` and waits for its end; the job is deleted afterwards.
template <typename Job>
QCoro::Task<std::unique_ptr<Job>> run(std::unique_ptr<Job> job) {
    // The unique_ptr owns the job. With auto-delete on, QtKeychain would delete it as well, and
    // callers could not read its error and text after it finished.
    job->setAutoDelete(false);
    // Without a keychain the job has to fail, which is what fellBackToMemory looks for, instead of
    // storing the secret unencrypted.
    job->setInsecureFallback(false);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    co_return job;
}

}  // namespace

QCoro::Task<tl::expected<std::optional<QString>, QString>> MemorySecretStore::read(QString key) {
    const auto it = m_values.constFind(key);
    co_return it == m_values.cend() ? std::nullopt : std::optional(*it);
}

QCoro::Task<tl::expected<void, QString>> MemorySecretStore::write(QString key, QString value) {
    m_values.insert(key, value);
    co_return {};
}

QCoro::Task<tl::expected<void, QString>> MemorySecretStore::remove(QString key) {
    m_values.remove(key);
    co_return {};
}

KeychainSecretStore::KeychainSecretStore(QString service) : m_service(std::move(service)) {}

// Only the errors listed here cause the move; others, such as access denied by the user, return
// false and reach the caller as text. The flag is never reset, so the line is logged once, and
// values already in the keychain are not copied to memory.
bool KeychainSecretStore::fellBackToMemory(int error, const QString& text) {
    if (error != QKeychain::NoBackendAvailable && error != QKeychain::NotImplemented && error != QKeychain::OtherError)
        return false;
    if (!m_memoryOnly) secretStoreLogger().error(QStringLiteral("No Secret Service (%1); the sign-in is kept for this run only").arg(text));
    m_memoryOnly = true;
    return true;
}

QCoro::Task<tl::expected<std::optional<QString>, QString>> KeychainSecretStore::read(QString key) {
    if (m_memoryOnly) {
        auto task = m_memory.read(key);
        co_return co_await task;
    }
    auto job = std::make_unique<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    auto running = run(std::move(job));
    job = co_await running;
    if (job->error() == QKeychain::NoError) co_return std::optional(job->textData());
    // A missing entry is a normal answer, not a failure, so it must be caught before the error
    // handling below.
    if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (fellBackToMemory(job->error(), job->errorString())) {
        auto task = m_memory.read(key);
        co_return co_await task;
    }
    co_return tl::unexpected(job->errorString());
}

QCoro::Task<tl::expected<void, QString>> KeychainSecretStore::write(QString key, QString value) {
    if (m_memoryOnly) {
        auto task = m_memory.write(key, value);
        co_return co_await task;
    }
    auto job = std::make_unique<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    auto running = run(std::move(job));
    job = co_await running;
    if (job->error() == QKeychain::NoError) co_return {};
    if (fellBackToMemory(job->error(), job->errorString())) {
        // The value the keychain did not take is stored in memory, so the caller sees success and
        // can read it back during this run.
        auto task = m_memory.write(key, value);
        co_return co_await task;
    }
    co_return tl::unexpected(job->errorString());
}

QCoro::Task<tl::expected<void, QString>> KeychainSecretStore::remove(QString key) {
    if (m_memoryOnly) {
        auto task = m_memory.remove(key);
        co_return co_await task;
    }
    auto job = std::make_unique<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    auto running = run(std::move(job));
    job = co_await running;
    // The goal is that the entry is gone, so finding none counts as success too.
    if (job->error() == QKeychain::NoError || job->error() == QKeychain::EntryNotFound) co_return {};
    if (fellBackToMemory(job->error(), job->errorString())) {
        auto task = m_memory.remove(key);
        co_return co_await task;
    }
    co_return tl::unexpected(job->errorString());
}

}  // namespace tx
