#pragma once

// The PC/SC card readers of the machine: one SmartCardDevice per reader, found by a
// discovery and polled every 1500 ms for their cards. A poll with no reader known discovers
// again, and so does the poll after the number of answering readers has changed, so readers
// that are plugged in or pulled out are picked up without anything else asking.
//
// Each poll also asks the system which readers it lists, so that a reader plugged in beside
// known ones is found, and one pulled out is reported at once. The number of answering
// readers is compared with the number that answered after the last discovery, not with
// readerCount: a reader that stops answering lowers readerCount through its own signal, and
// comparing with that would hide the very change it reports.
//
// On Linux the PC/SC service (pcscd) may be stopped or not installed. A discovery that cannot
// reach it says so once, with smartCardServiceUnreachable, and the poll goes on, so a service
// started later is found like a reader plugged in.

#include "tktypes.h"

#include <QList>
#include <QObject>

class QTimer;
class SmartCardDevice;

class SmartCard : public QObject
{
    Q_OBJECT

public:
    static constexpr int kPollIntervalMs = 1500;
    static constexpr int kMaxReaders = 128;

    explicit SmartCard(QObject* parent = nullptr);
    // The reader objects are children of the group and go with it.
    ~SmartCard() override;

    bool initLibrary();
    bool quitLibrary();
    // Starts (at the poll interval) or stops the poll, as around firmware work.
    void enablePolling(bool on);
    // Finds the readers, replacing every reader object; answers their number.
    UINT16_T discover();

    INT16_T lastError = 0;
    bool cardPresent = false;
    QList<SmartCardDevice*> readers;
    bool libraryReady = false;
    bool discovering = false;
    UINT16_T readerCount = 0;
    QTimer* pollTimer = nullptr;
    UINT32_T readerPorts[kMaxReaders] = {};
    // How many readers answered at the first poll after the last discovery (-1 until then);
    // a poll that counts another number reports the readers as changed and discovers again.
    int answeringReaders = -1;
    // The last discovery could not reach the PC/SC service.
    bool serviceUnreachable = false;

public slots:
    void checkSmartCardStatus();

protected slots:
    void updateCardState(UINT16_T port, bool inserted, UINT8_T ready);
    void updateDeviceState(UINT16_T port, bool connected, UINT16_T errorCode);

signals:
    void smartCardDiscovered(UINT16_T count);
    void smartCardStateChanged(UINT16_T port, bool inserted, UINT8_T ready);
    void smartCardDeviceStateChanged(UINT16_T port, bool connected, UINT16_T errorCode);
    // A discovery could not reach the PC/SC service, where the one before it could (or none had
    // asked yet): once for each time the service goes away.
    void smartCardServiceUnreachable();

private:
    int pollInterval() const;
    // Notes whether a discovery's result code says the PC/SC service could not be reached.
    void noteService(ERRCODE_T result);
    // Asks the system which readers it lists and reports the listed objects it no longer
    // lists as gone; answers the number listed, or -1 when a reader in a transfer kept the
    // list from being asked.
    int markUnlistedReaders(const QList<SmartCardDevice*>& current);
};
