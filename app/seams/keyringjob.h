#pragma once

// One keyring job run to its end through QtKeychain, shared by the stores that keep secrets there
// (online-logbook tokens, firmware service passwords, diagnostics credentials). The keyring
// library queues its jobs on the application thread: call this there only.

#include <QString>

namespace QKeychain {
class Job;
}

namespace KeyringJob {

struct Outcome
{
    // The keyring answered: the job succeeded or the entry was absent.
    bool answered = false;
    // Why it did not answer ("no answer" when the keyring time-out passed).
    QString errorText;
    // A read job found the entry; its text is in text.
    bool found = false;
    QString text;
};

// Starts the job and waits for it, at most the "Keyring reply" duration. The job deletes itself
// when it ends, also when that is after the wait gave up.
Outcome run(QKeychain::Job* job);

} // namespace KeyringJob
