/*
 * Discovers and polls the machine's PC/SC card readers. The constructor starts a timer whose
 * timeout calls checkSmartCardStatus. A poll with no known readers calls discover, which
 * initialises the library if needed, deletes the old reader objects and builds one per listed
 * port. With readers known, a poll asks each one for its card and compares the system's listing
 * and the answering count with earlier values. On any change it zeroes readerCount, so the next
 * poll discovers afresh.
 */
#include "smartcard.h"

#include "durations.h"
#include "smartcarddevice.h"
#include "tkscard.h"

#include <QDebug>
#include <QPointer>
#include <QTimer>

#include <algorithm>

SmartCard::SmartCard(QObject* parent) : QObject(parent)
{
    pollTimer = new QTimer(this);
    connect(pollTimer, &QTimer::timeout, this, &SmartCard::checkSmartCardStatus);
    pollTimer->start(pollInterval());
}

SmartCard::~SmartCard() = default;

int SmartCard::pollInterval() const
{
    // Asked again at each start, both in the constructor and in enablePolling.
    return Durations::get(QStringLiteral("Card reader poll"), kPollIntervalMs);
}

bool SmartCard::initLibrary()
{
    lastError = tkscard_init();
    // libraryReady follows the result, so discover tries to initialise again on each poll until it
    // succeeds.
    libraryReady = lastError == 0;
    return libraryReady;
}

bool SmartCard::quitLibrary()
{
    libraryReady = false;
    lastError = tkscard_close();
    return lastError == 0;
}

void SmartCard::enablePolling(bool on)
{
    if (on) {
        qDebug() << "SmartCard polling enabled.";
        pollTimer->start(pollInterval());
    } else {
        qDebug() << "SmartCard polling disabled.";
        pollTimer->stop();
    }
}

void SmartCard::noteService(ERRCODE_T result)
{
    const bool unreachable = result == TKSCARD_SERVICE_ERR;
    // Only a change is reported: repeated failures emit smartCardServiceUnreachable once, and any
    // other code, success included, counts as the service answering again.
    if (unreachable == serviceUnreachable)
        return;
    serviceUnreachable = unreachable;
    qDebug() << "SmartCard: the PC/SC service" << (unreachable ? "cannot be reached" : "answers again");
    if (unreachable)
        emit smartCardServiceUnreachable();
}

UINT16_T SmartCard::discover()
{
    // A failed initialisation goes through the same service check as a failed listing, so an
    // absent service is reported from here too.
    if (!libraryReady && !initLibrary()) {
        noteService(lastError);
        return 0;
    }
    if (discovering)
        return readerCount;
    // A reader in the middle of a transfer lets events through, so a poll can get here; its
    // object must outlive the transfer. The next poll discovers instead.
    for (const SmartCardDevice* reader : std::as_const(readers)) {
        if (reader->busy)
            return readerCount;
    }
    discovering = true;

    // The old objects are deleted before the listing; answeringReaders goes back to -1 so the
    // first poll after this discovery sets the new baseline.
    qDeleteAll(readers);
    readers.clear();
    answeringReaders = -1;

    readerCount = 0;
    lastError = tkscard_find_readers(readerPorts, kMaxReaders, &readerCount);
    noteService(lastError);
    if (lastError != 0 || readerCount == 0) {
        // A listing that failed leaves no count behind, so the next poll tries again.
        readerCount = 0;
        discovering = false;
        return readerCount;
    }

    // A reader whose name cannot be read is still kept, with an empty name; its code stays in
    // lastError.
    for (UINT16_T i = 0; i < readerCount; ++i) {
        auto* reader = new SmartCardDevice(UINT16_T(readerPorts[i]), this);
        char name[256] = {};
        UINT32_T length = 255;
        const ERRCODE_T rc = tkscard_get_reader_name(readerPorts[i], name, &length);
        if (rc == 0) {
            reader->readerName = QString::fromUtf8(name);
            qDebug() << "SmartCard::discover - Discovered reader with name" << reader->readerName;
        } else {
            lastError = rc;
        }
        readers.append(reader);
        connect(reader, &SmartCardDevice::cardStateChanged, this, &SmartCard::updateCardState);
        connect(reader, &SmartCardDevice::deviceStateChanged, this, &SmartCard::updateDeviceState);
    }
    discovering = false;
    return readerCount;
}

void SmartCard::checkSmartCardStatus()
{
    // A transfer lets events through, so a poll can start while another is still running.
    static bool busy = false;
    if (busy)
        return;
    busy = true;

    // discovering is checked too, so a poll nested inside a discovery does not start another one.
    if (readerCount == 0 && !discovering) {
        if (discover() == 0)
            cardPresent = false;
        else
            emit smartCardDiscovered(readerCount);
    }
    if (readerCount != 0 && !discovering && !readers.isEmpty()) {
        // A copy of the list is used, since a signal emitted by isCardInserted may reach a slot
        // that discovers and replaces readers.
        const QList<SmartCardDevice*> current = readers;
        const int listed = markUnlistedReaders(current);
        // Guarded: a slot of a reader's signal may run a discovery that replaces the readers.
        QList<QPointer<SmartCardDevice>> guarded(current.cbegin(), current.cend());
        bool anyCard = false;
        int answering = 0;
        for (const QPointer<SmartCardDevice>& reader : guarded) {
            if (reader && reader->isCardInserted())
                anyCard = true;
            if (reader && reader->connected)
                ++answering;
        }
        cardPresent = anyCard;
        if (readers != current) { // replaced meanwhile: the counts belong to objects now gone
            busy = false;
            return;
        }
        // A listing count of -1, skipped because a reader was busy, never counts as a change.
        // Example: three readers are known and the system now lists four, so listChanged is true,
        // readerCount goes to 0 and the next poll discovers all four.
        const bool listChanged = listed >= 0 && listed != current.size();
        const bool answeringChanged = answeringReaders >= 0 && answering != answeringReaders;
        // The first poll after a discovery only records the baseline and reports no change.
        if (answeringReaders < 0)
            answeringReaders = answering;
        if (listChanged || answeringChanged) {
            readerCount = 0;
            emit smartCardDiscovered(0);
        }
    }
    busy = false;
}

int SmartCard::markUnlistedReaders(const QList<SmartCardDevice*>& current)
{
    // Listing touches every reader without a card connection; one in a transfer is left alone.
    for (const SmartCardDevice* reader : current) {
        if (reader->busy)
            return -1;
    }
    UINT32_T ports[kMaxReaders];
    UINT16_T count = 0;
    // A failed listing counts as an empty one, so every known reader is then reported gone.
    if (tkscard_find_readers(ports, kMaxReaders, &count) != 0)
        count = 0;
    for (SmartCardDevice* reader : current) {
        if (std::find(ports, ports + count, UINT32_T(reader->port)) == ports + count)
            reader->readerGone(TKSCARD_INVALID_PORT_ERR);
    }
    return count;
}

void SmartCard::updateCardState(UINT16_T port, bool inserted, UINT8_T ready)
{
    emit smartCardStateChanged(port, inserted, ready);
}

// Only a disconnect lowers the count, never below zero; once it reaches 0, the next poll
// discovers.
void SmartCard::updateDeviceState(UINT16_T port, bool connected, UINT16_T errorCode)
{
    if (!connected && readerCount > 0)
        --readerCount;
    emit smartCardDeviceStateChanged(port, connected, errorCode);
}
