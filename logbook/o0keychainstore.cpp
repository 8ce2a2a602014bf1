#include "o0keychainstore.h"

#include "durations.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QtDebug>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

bool g_keyringFailed = false;

struct JobOutcome
{
    bool done = false;
    QKeychain::Error error = QKeychain::OtherError;
    QString errorText;
    QString text;
};

// Runs one keyring job until it ends or the keyring time-out passes. The job deletes
// itself when it ends, also when that is after we stopped waiting.
JobOutcome runJob(QKeychain::Job* job)
{
    auto outcome = std::make_shared<JobOutcome>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [outcome, waiting](QKeychain::Job* j) {
        outcome->done = true;
        outcome->error = j->error();
        outcome->errorText = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j))
            outcome->text = read->textData();
        if (waiting)
            waiting->quit();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    if (!outcome->done) {
        QTimer::singleShot(Durations::get(QStringLiteral("Keyring reply"), 20000), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    if (!outcome->done) {
        JobOutcome late;
        late.errorText = QStringLiteral("no answer");
        return late;
    }
    return *outcome;
}

// A keyring that fails once is not asked again in this run.
bool keyringAnswered(const JobOutcome& outcome)
{
    if (outcome.error == QKeychain::NoError || outcome.error == QKeychain::EntryNotFound)
        return true;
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
            const JobOutcome outcome = runJob(job);
            if (keyringAnswered(outcome) && outcome.error == QKeychain::NoError)
                found = outcome.text;
        }
        it = m_values.insert(full, found);
    }
    return it->has_value() ? **it : defaultValue;
}

void O0KeychainStore::setValue(const QString& key, const QString& value)
{
    const QString full = fullKey(key);
    const auto it = m_values.constFind(full);
    const bool unchanged = it != m_values.constEnd() && (it->has_value() ? **it == value : value.isEmpty());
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
    keyringAnswered(runJob(job));
}
