// The online ranking identifiers the workout viewer reports, written back to where the shown results
// came from: the card's static user records, the flash drive's "UserStatic.bin" or a card image
// file. Only bytes 22 to 25 (big-endian) of the records whose identifier changed are written, and
// only to the source and card the viewer was filled from.

#include "QsLog.h"
#include "logbook.h"
#include "quillet.h"
#include "vxutilitymainwindow.h"

#include <QDir>
#include <QFileInfo>
#include <QStatusBar>
#include <QtEndian>

namespace {

constexpr int kUserArea = 48;
constexpr int kUserRecord = 58;
constexpr int kUsers = 5;
constexpr int kRankingAt = 22;

// Puts the model's identifiers into the records of area (kUsers records, or one for a logbook)
// where they differ; answers how many records changed.
int patchRankingIds(QByteArray& area, const Quillet* model, int users)
{
    int changed = 0;
    for (int u = 0; u < users; ++u) {
        const int at = u * kUserRecord + kRankingAt;
        if (at + 4 > area.size())
            break;
        // Only defined users carry an identifier.
        if ((quint8(area.at(u * kUserRecord)) & 0x0F) != 1)
            continue;
        const quint32 id = model->staticInfo[u].rankingID;
        if (qFromBigEndian<quint32>(area.constData() + at) == id)
            continue;
        qToBigEndian(id, area.data() + at);
        ++changed;
    }
    return changed;
}

} // namespace

void VxUtilityMainWindow::updateRankingID(QHash<QString, unsigned long>* users)
{
    const TransferSourceEnum source = transferSource;
    // The identifiers belong to the results the viewer shows: another source now attached is
    // never written.
    if (source != rankingTargetSource) {
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Ranking ID not written: the source changed since the results were shown";
        return;
    }
    if (source == TransferSourceFlashDrive) {
        const QString drive = flashDrivePath();
        const QString folder = drive.isEmpty() ? QString() : logbookFolderOf(drive);
        if (!users || users->isEmpty() || !usbLogBookImage.logBook || drive != rankingTargetDrive ||
            !QFileInfo(folder).isDir()) {
            statusBar()->showMessage(tr("Failed to update the ranking info on the Flash Drive"), 5000);
            return;
        }
        QFile file(folder + QStringLiteral("UserStatic.bin"));
        QByteArray record;
        if (!readLogBookFileNoDialog(file, record) || record.size() < kRankingAt + 4) {
            statusBar()->showMessage(tr("Failed to update the ranking info on the Flash Drive"), 5000);
            return;
        }
        if (patchRankingIds(record, usbLogBookImage.logBook, 1) == 0)
            return;
        if (!writeLogBookFile(file, record)) {
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Failed to write to logbook file";
            return;
        }
        usbLogBookImage.userStatic = record;
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Updated ranking ID in logbook file";
        statusBar()->showMessage(tr("Ranking info updated on the Flash Drive"), 5000);
        return;
    }
    if (source == TransferSourceNone) {
        QString path = binaryOpenPath;
        QFile file(path);
        QByteArray image;
        bool ok = quilletImage.quillet && oKToWriteFile(path) && readLogBookFileNoDialog(file, image) &&
                  image.size() >= kUserArea + kUsers * kUserRecord;
        if (ok) {
            QByteArray area = image.mid(kUserArea, kUsers * kUserRecord);
            patchRankingIds(area, quilletImage.quillet, kUsers);
            image.replace(kUserArea, area.size(), area);
            ok = quilletImage.saveBinary(path, image);
        }
        if (!ok) {
            statusBar()->showMessage(tr("Failed to update the ranking info in the file"), 5000);
            QLOG_DEBUG() << ",UI-DEBUG,"
                         << "Failed to update Ranking ID in file";
            return;
        }
        statusBar()->showMessage(tr("Ranking info updated in file"), 5000);
        QLOG_DEBUG() << ",UI-DEBUG,"
                     << "Ranking ID updated in file";
        return;
    }
    if (source != TransferSourceCardReader && source != TransferSourceMonitorCard) {
        // A Kelm5's own logbook keeps its identifiers with the viewer; the monitor is not written.
        return;
    }
    if (!kelmGroup.cardPresent && !smartCard.cardPresent)
        return;
    if (!quilletImage.quillet)
        return;
    // The card in the slot now must be the card the results were read from.
    QuilletBinary fresh;
    if (!transferFromDevice(fresh, 1) || fresh.cardBytes.size() < kUserArea + kUsers * kUserRecord ||
        fresh.cardBytes.left(kUserArea) != rankingTargetCard) {
        statusBar()->showMessage(tr("Failed to update the ranking info on the Quillet"), 5000);
        return;
    }
    QByteArray area = fresh.cardBytes.mid(kUserArea, kUsers * kUserRecord);
    if (patchRankingIds(area, quilletImage.quillet, kUsers) == 0)
        return;
    // The card as read is kept before its user area is changed.
    if (!createBackupFile(quilletImage, csvQuilletPath)) {
        statusBar()->showMessage(tr("Failed to update the ranking info on the Quillet"), 5000);
        return;
    }
    const bool ok = transferToDevice(area, kUserArea, unsigned(area.size()));
    statusBar()->showMessage(ok ? tr("Ranking info updated on Quillet")
                                : tr("Failed to update the ranking info on the Quillet"),
                             5000);
}

void VxUtilityMainWindow::updateUserStaticInfo()
{
    if (usbLogBookImage.userStatic.size() < kRankingAt + 4 || !usbLogBookImage.logBook)
        return;
    qToBigEndian(quint32(usbLogBookImage.logBook->staticInfo[0].rankingID),
                 usbLogBookImage.userStatic.data() + kRankingAt);
}
