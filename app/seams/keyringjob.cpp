/*
 * Runs one QtKeychain job to completion by spinning a local event loop until the job's finished
 * signal or a time-out, then turns what the finished handler recorded into an Outcome.
 */
#include "keyringjob.h"

#include "durations.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <memory>

namespace KeyringJob {

Outcome run(QKeychain::Job* job)
{
    struct State
    {
        bool done = false;
        QKeychain::Error error = QKeychain::OtherError;
        QString errorText;
        bool read = false;
        QString text;
    };
    // Shared with the handler, which may still fire after run() has returned; a stack object would
    // be gone by then.
    auto state = std::make_shared<State>();
    QEventLoop loop;
    // Guards the quit call: when the job finishes after the wait gave up, the loop no longer
    // exists and the pointer is null.
    QPointer<QEventLoop> waiting(&loop);
    QObject::connect(job, &QKeychain::Job::finished, job, [state, waiting](QKeychain::Job* j) {
        state->done = true;
        state->error = j->error();
        state->errorText = j->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(j)) {
            state->read = true;
            state->text = read->textData();
        }
        if (waiting)
            waiting->quit();
    });
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    job->start();
    // Skips the wait when finished already fired inside start().
    if (!state->done) {
        QTimer::singleShot(Durations::get(QStringLiteral("Keyring reply"), 20000), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    }
    Outcome outcome;
    if (!state->done) {
        outcome.errorText = QStringLiteral("no answer");
        return outcome;
    }
    outcome.answered = state->error == QKeychain::NoError || state->error == QKeychain::EntryNotFound;
    outcome.errorText = state->errorText;
    // The job may be gone by now: only what the finished handler kept is used.
    if (state->error == QKeychain::NoError && state->read) {
        outcome.found = true;
        outcome.text = state->text;
    }
    return outcome;
}

} // namespace KeyringJob
