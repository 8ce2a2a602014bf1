// The real window, offscreen, on a machine whose smart-card service is not running: a socket left
// behind by a pcscd that stopped, where nothing listens. The window polls on, says once on the
// Quillet page that the service is missing and how to start it, and finds the reader of a private
// pcscd (our reader driver) started later on that socket.

#include "../../sim/logcapture.h"
#include "durations.h"
#include "pcscdfixture.h"
#include "scriptedprompt.h"
#include "smartcard.h"
#include "smartcarddevice.h"
#include "vxutilitymainwindowform.h"
#include "windowfixture.h"

#include <QFile>
#include <QNetworkProxyFactory>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// A socket file that nothing listens on, as a stopped service leaves it: connecting is refused.
bool leaveDeadSocket(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return bound && QFile::exists(path);
}

} // namespace

class TestWindowCardService : public QObject
{
    Q_OBJECT

    PcscdFixture pcscd; // before any PC/SC call: this process's clients use its socket path
    ScriptedPrompt prompt;

    // The boxes shown that speak of the smart-card service.
    QList<MessageRequest> serviceBoxes() const
    {
        QList<MessageRequest> out;
        for (const MessageRequest& m : prompt.messages) {
            if (m.text.contains(QLatin1String("pcscd")))
                out << m;
        }
        return out;
    }

private slots:
    void initTestCase();
    void saidOnceOnTheQuilletPageThenReaderFound();
};

void TestWindowCardService::initTestCase()
{
    Durations::setScale(0.05);
    // The window's first firmware check goes to a port nothing listens on; card readers are polled
    // once it has failed, which a system proxy lookup could hold up.
    QNetworkProxyFactory::setUseSystemConfiguration(false);
    QVERIFY(leaveDeadSocket(PcscdFixture::socketPath()));
}

void TestWindowCardService::saidOnceOnTheQuilletPageThenReaderFound()
{
    windowfixture::clearSettings();
    auto capture = LogCapture::start();
    auto w = windowfixture::makeWindow();
    w->show();
    QSignalSpy polls(w->smartCard.pollTimer, &QTimer::timeout);
    QTRY_VERIFY_WITH_TIMEOUT(w->smartCard.serviceUnreachable, 30000);
    // Many polls, each asking for the service again; the user has not asked for a reader yet.
    const qsizetype seen = polls.size();
    QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= seen + 5, 30000);
    QVERIFY(w->smartCard.serviceUnreachable);
    QVERIFY(w->smartCard.readers.isEmpty());
    QCOMPARE(serviceBoxes().size(), 0);

    // The Quillet page asks for a reader: the missing service is said there, once, with the fix.
    w->ui->pushButtonUploadResults->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->uploadTransferPage);
    w->ui->pushButtonUploadQuillet->click();
    QCOMPARE(w->ui->stackedWidget->currentWidget(), w->ui->uploadTransferFromQuilletConnectDevicePage);
    QTRY_COMPARE_WITH_TIMEOUT(serviceBoxes().size(), 1, 10000);
    const MessageRequest box = serviceBoxes().first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.title, QStringLiteral("Velmarix Zurevid"));
    QCOMPARE(box.text,
             QStringLiteral("The smart-card service (pcscd) is not running, so no card reader can be "
                            "found. Start it with \"sudo systemctl start pcscd\" (if it is not "
                            "installed: \"sudo apt install pcscd\"); the reader is found as soon "
                            "as the service runs."));

    // Back and there again, with polls between: nothing more.
    w->ui->pushButtonTransferFromQuilletPageBack->click();
    w->ui->pushButtonUploadQuillet->click();
    const qsizetype later = polls.size();
    QTRY_VERIFY_WITH_TIMEOUT(polls.size() >= later + 5, 30000);
    QCOMPARE(serviceBoxes().size(), 1);
    QVERIFY(capture->catchUp());
    QCOMPARE(
        capture->logLines().filter(QStringLiteral("smart-card service (pcscd) cannot be reached")).size(), 1);

    // The service started on that socket: its reader is found by the polls, and the page follows.
    QVERIFY2(pcscd.start({{"Athena ASEDrive IIIe USB", 1}}), qPrintable(pcscd.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(!w->smartCard.readers.isEmpty(), 30000);
    QVERIFY(!w->smartCard.serviceUnreachable);
    QCOMPARE(w->smartCard.readers.first()->readerName, pcscd.readerName(0));
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->stackedWidget->currentWidget(),
                              w->ui->uploadTransferFromCardReaderNoCardPage, 10000);
    QCOMPARE(serviceBoxes().size(), 1);
    QVERIFY(capture->stop());
    w.reset();
    pcscd.stop();
}

QTEST_MAIN(TestWindowCardService)
#include "tst_window_cardservice.moc"
