/*
 * Reads and writes token values through QtKeychain jobs run by KeyringJob::run, whose outcome says
 * whether the keyring answered and whether it found a value. Every key's value, found or absent,
 * is cached in m_values, so reading a key asks the keyring at most once per store. A flag shared
 * by the whole process is set by the first unanswered job. From then on no store asks the keyring
 * again, and values live only in the cache.
 */
#include "o0keychainstore.h"

#include "keyringjob.h"

#include <QtDebug>
#include <qt6keychain/keychain.h>

namespace {

// Shared by every instance and never cleared again in this process.
bool g_keyringFailed = false;

// A keyring that fails once is not asked again in this run.
bool keyringAnswered(const KeyringJob::Outcome& outcome)
{
    if (outcome.answered)
        return true;
    // The warning is written only for the first failure.
    if (!g_keyringFailed)
        qWarning() << "O0KeychainStore: no keyring available (" << outcome.errorText
                   << "): online logbook sign-ins last for this run only";
    g_keyringFailed = true;
    return false;
}

} // namespace

O0KeychainStore::O0KeychainStore(const QString& service, QObject* parent)
    : O0AbstractStore(parent), m_service(service)
{}

QString O0KeychainStore::defaultService()
{
    return QStringLiteral("Velmarix Zurevid online logbook");
}

bool O0KeychainStore::keyringAvailable()
{
    return !g_keyringFailed;
}

QString O0KeychainStore::value(const QString& key, const QString& defaultValue)
{
    const QString full = fullKey(key);
    auto it = m_values.constFind(full);
    if (it == m_values.constEnd()) {
        std::optional<QString> found;
        if (!g_keyringFailed) {
            auto* job = new QKeychain::ReadPasswordJob(m_service);
            job->setKey(full);
            const KeyringJob::Outcome outcome = KeyringJob::run(job);
            if (keyringAnswered(outcome) && outcome.found)
                found = outcome.text;
        }
        // An absent value is cached as an empty optional too, so a missing key costs one keyring
        // query rather than one per read.
        it = m_values.insert(full, found);
    }
    return it->has_value() ? **it : defaultValue;
}

void O0KeychainStore::setValue(const QString& key, const QString& value)
{
    const QString full = fullKey(key);
    const auto it = m_values.constFind(full);
    // Unchanged means the cached value equals the new one, or the key is cached as absent and the
    // new value is empty. A key never read counts as changed, so its first write always reaches
    // the keyring.
    const bool unchanged = it != m_values.constEnd() && (it->has_value() ? **it == value : value.isEmpty());
    // The cache is updated even after the keyring has failed, so later reads in this run still see
    // the value.
    m_values.insert(full, value);
    if (unchanged || g_keyringFailed)
        return;

    // An empty value removes the entry, so that cleared tokens leave nothing behind.
    QKeychain::Job* job = nullptr;
    if (value.isEmpty()) {
        auto* remove = new QKeychain::DeletePasswordJob(m_service);
        remove->setKey(full);
        job = remove;
    } else {
        auto* write = new QKeychain::WritePasswordJob(m_service);
        write->setKey(full);
        write->setTextData(value);
        job = write;
    }
    // Only the failure flag matters here: after a failed write the value lives on in the cache
    // alone.
    keyringAnswered(KeyringJob::run(job));
}
