#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <sys/types.h>

// A private pcscd for tests, with the simulated card readers of ifdsimreader.cpp.
//
// pcscd runs in the foreground with its own configuration folder (a reader.conf entry per
// simulated reader) and listens on a socket of this process's own, handed to it the way
// systemd hands over a socket; the process's PC/SC clients find it through
// PCSCLITE_CSOCK_NAME, which the fixture sets. pcsc-lite reads that variable once, so create
// the first fixture before any PC/SC call of the process; every fixture of a process uses
// the same socket path. pcscd is stopped by its process id when the fixture stops or goes
// away, and it dies with the test process if that ends first.
//
// Readers are numbered in the order given to start(); their cards are files that the
// driver reads and writes, so a test sees exactly what the card holds.
class PcscdFixture
{
public:
    struct Reader
    {
        QString friendlyName; // pcscd appends " NN 00" to it
        int family;           // 1: standard memory-card APDUs, 2: synchronous pseudo-APDUs
    };

    enum class CardState
    {
        Present,
        Empty,
        Unavailable
    };

    PcscdFixture();
    ~PcscdFixture();
    PcscdFixture(const PcscdFixture&) = delete;
    PcscdFixture& operator=(const PcscdFixture&) = delete;

    // Writes the configuration, starts pcscd and waits until it answers and lists every
    // reader. False with errorString() when it did not come up within a few seconds.
    bool start(const QList<Reader>& readers);
    // Starts pcscd again with the readers of the last start, keeping their state folders.
    bool restart();
    // Stops pcscd (SIGTERM, then SIGKILL after a grace time) and waits for it.
    void stop();
    bool isRunning() const { return m_pid > 0; }
    pid_t pid() const { return m_pid; }

    QString errorString() const { return m_error; }
    // What pcscd wrote to its standard output and error.
    QString log() const;

    // The reader's name as pcscd lists it.
    QString readerName(int reader) const;

    // Puts a card with these bytes into the reader and waits until pcscd sees it.
    bool insertCard(int reader, const QByteArray& bytes);
    // Pulls the card out and waits until pcscd sees the reader empty.
    bool removeCard(int reader);
    // The card's bytes as they are now (empty when no card is inserted).
    QByteArray card(int reader) const;

    // The commands the reader received since the last clear, one per line:
    // "control <code> <hex>" or "transmit <protocol> <hex>".
    QStringList commands(int reader) const;
    void clearCommands(int reader);

    // A one-shot fault for the reader's next command: "sw XXXX", "trailer XXXX", "short", "refuse"
    // or "vanish" (see ifdsimreader.cpp).
    void setFault(int reader, const QString& fault);

    // Makes the reader answer as gone, and back; each waits until pcscd has seen it.
    bool unplug(int reader);
    bool replug(int reader);

    // Waits until pcscd reports the reader in this state.
    // Generous: pcscd notices a reader change on its own poll, which a loaded machine delays.
    bool waitForState(int reader, CardState state, int timeoutMs = 20000) const;

    // The socket path that this process's PC/SC clients use.
    static QString socketPath();

private:
    QString readerFolder(int reader) const;
    bool spawn();
    bool waitUntilAnswering(int timeoutMs);

    std::unique_ptr<QTemporaryDir> m_root;
    QList<Reader> m_readers;
    QStringList m_names;
    pid_t m_pid = -1;
    QString m_error;
};
