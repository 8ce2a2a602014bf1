// The diagnostics pages through the real window, offscreen: the Diagnose Problems run on a
// simulated monitor with its mail to the HTTPS stand-in, the feedback page's mail read back with
// Python's form decoder, and the advanced page's buttons. Log-memory images come from
// make_diaglog.py; their JSON is checked against diaglog_oracle.py.

#include "diagnostics/memorysecretstore.h"
#include "diagnostics/pythonform.h"
#include "diagnosticsaccounts.h"
#include "diagwindowfixture.h"
#include "netstub.h"
#include "simkelmregions.h"
#include "testpaths.h"

#include <QComboBox>
#include <QDirIterator>
#include <QJsonArray>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The mail API path under the domain that init stores in the settings.
const QString MessagesPath = QStringLiteral("/v3/mg.example.com/messages");

QString logFolder()
{
    QSettings s(QSettings::UserScope, "Velmarix", "Zurevid");
    // The log folder comes from the settings, or the default under the documents folder when no
    // path is set.
    return QDir::cleanPath(
        s.value("Log Files Path", AppPaths::documentsFolder() + "/Velmarix/VxUtility/Log").toString());
}

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover temporary dot-file shows up in the checks; names
    // come sorted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// Writes the bytes of an image that are not 0xFF into the simulated log memory, which reads 0xFF
// wherever nothing was written.
void loadLogMemory(sim::Monitor& monitor, const QByteArray& image)
{
    // Bytes equal to 0xFF are skipped because the memory already reads 0xFF there; each run of
    // other bytes is written in pieces of at most 4096.
    monitor.withMemory([&](sim::MemoryModel& m) {
        qsizetype at = 0;
        while (at < image.size()) {
            if (uchar(image[at]) == 0xFF) {
                ++at;
                continue;
            }
            qsizetype end = at;
            while (end < image.size() && end - at < 4096 && uchar(image[end]) != 0xFF)
                ++end;
            // An image offset maps to SPI address 0x30000000 plus that offset: bytes FF FF 01 02
            // FF give one write of {01, 02} at 0x30000002, and a run of 5000 non-0xFF bytes gives
            // writes of 4096 and 904.
            m.setSpi(0x30000000u + uint32_t(at),
                     std::vector<uint8_t>(image.begin() + at, image.begin() + end));
            at = end;
        }
    });
}

} // namespace

class TestWindowDiagnostics : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();

    void advancedButtonOnlyWithDiag();
    void uploadUSBDiagFilesDoesNothing();
    void advancedButtonsReachTheirCommands_data();
    void advancedButtonsReachTheirCommands();
    void pagesAndAddressColour();
    void diagnosticsRunOnABikeMonitor();
    void diagnosticsRunOnAnOlderMonitor();
    void diagAreaByFirmwareVersion_data();
    void diagAreaByFirmwareVersion();
    void feedbackMail_data();
    void feedbackMail();
    void invalidAddressSendsNothing();

private:
    QList<NetStubRequest> mails() const;
    NetStub m_stub;
    MemorySecretStore m_secrets;
    QSslConfiguration m_systemDefault;
    QTemporaryDir m_dir;
    QByteArray m_image;
};

void TestWindowDiagnostics::initTestCase()
{
    QString error;
    QVERIFY2(m_stub.start(&error), qPrintable(error));
    m_systemDefault = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(m_stub.sslConfiguration());
    DiagnosticsAccounts::setSecretStore(&m_secrets);
    QVERIFY(m_dir.isValid());
    QProcess make;
    // make_diaglog.py writes the test images into the temporary folder, and all_types.bin is read
    // back once for every test.
    make.start(QStringLiteral("/usr/bin/python3"),
               {ZurevidTest::sourcePath("/tests/diagnostics/make_diaglog.py"), m_dir.path()});
    QVERIFY(make.waitForFinished(60000));
    QVERIFY2(make.exitCode() == 0, make.readAllStandardError().constData());
    m_image = DiagWindow::read(m_dir.filePath("all_types.bin"));
    // The log-memory image must be 0x400000 bytes, which is 4 MiB.
    QCOMPARE(m_image.size(), 0x400000);
}

void TestWindowDiagnostics::init()
{
    QSettings settings("Velmarix", "Zurevid");
    // Clearing the settings before writing the mail keys keeps each test from seeing values left
    // by the previous one.
    settings.clear();
    settings.setValue(DiagnosticsAccounts::MailApiBaseUrlKey, m_stub.baseUrl().toString());
    settings.setValue(DiagnosticsAccounts::MailDomainKey, "mg.example.com");
    settings.setValue(DiagnosticsAccounts::MailToKey, "support@example.com");
    settings.setValue(DiagnosticsAccounts::MailFromKey, "info@example.com");
    settings.setValue(DiagnosticsAccounts::StorageConsoleKey, "https://console.example.com/s3/object/");
    settings.sync();
    // No storage account: the upload worker leaves the upload folder alone.
    m_secrets.setValue(DiagnosticsAccounts::MailCredentialSecret, "api:key-test");
    QVERIFY(m_stub.setRoutes(
        {NetStubRoute::json("POST", MessagesPath, R"({"id": "<1@mg>", "message": "Queued"})")}));
    m_stub.clearRequests();
    // Emptying the log and DiagData folders lets the file checks count only what this test wrote.
    QDir(logFolder()).removeRecursively();
    QDir(DiagWindow::diagData()).removeRecursively();
}

void TestWindowDiagnostics::cleanupTestCase()
{
    DiagnosticsAccounts::setSecretStore(nullptr);
    QSslConfiguration::setDefaultConfiguration(m_systemDefault);
}

QList<NetStubRequest> TestWindowDiagnostics::mails() const
{
    QList<NetStubRequest> out;
    for (const NetStubRequest& r : m_stub.requests()) {
        if (r.path == MessagesPath)
            out << r;
    }
    return out;
}

void TestWindowDiagnostics::advancedButtonOnlyWithDiag()
{
    {
        // An empty command line has no -diag, so the Advanced button stays hidden; the inner block
        // destroys this window before the second one is made.
        DiagWindow w(QString{});
        w.window->show();
        w.window->ui->stackedWidget->setCurrentWidget(w.window->ui->settingsPage);
        QVERIFY(!w.window->ui->pushButtonAdvancedDiags->isVisible());
    }
    DiagWindow w;
    w.window->show();
    w.window->ui->stackedWidget->setCurrentWidget(w.window->ui->settingsPage);
    QVERIFY(w.window->ui->pushButtonAdvancedDiags->isVisible());
    w.window->ui->pushButtonAdvancedDiags->click();
    QCOMPARE(w.window->ui->stackedWidget->currentWidget(), w.window->ui->advancedDiagsPage);
    w.window->ui->pushButtonAdvancedDiagsOk->click();
    QCOMPARE(w.window->ui->stackedWidget->currentWidget(), w.window->ui->mainMenuPage);
}

// A slot that nothing connects: called by name, it leaves the waiting files, the monitor, the
// page and the mail service as they were.
void TestWindowDiagnostics::uploadUSBDiagFilesDoesNothing()
{
    DiagWindow w;
    QVERIFY(w.attach(9));
    const QString upload = logFolder() + "/Upload/";
    QDir().mkpath(upload);
    // A file named like a pending application log upload; the slot must leave it untouched.
    QFile waiting(upload + "ID0-VxUtilityLog_20260514-101500.csv");
    QVERIFY(waiting.open(QIODevice::WriteOnly));
    waiting.write("waiting");
    waiting.close();
    auto* ui = w.window->ui;
    ui->stackedWidget->setCurrentWidget(ui->advancedDiagsPage);
    // Clearing the command list means any command the slot sent would appear in the check below.
    w.monitor->withMemory([](sim::MemoryModel& m) { m.clearCommands(); });

    // invokeMethod returns true because a slot of that name exists, even though nothing is
    // connected to it.
    QVERIFY(QMetaObject::invokeMethod(w.window.get(), "uploadUSBDiagFiles"));
    QTest::qWait(50);

    QCOMPARE(filesIn(upload), QStringList{"ID0-VxUtilityLog_20260514-101500.csv"});
    QCOMPARE(DiagWindow::read(upload + "ID0-VxUtilityLog_20260514-101500.csv"), QByteArray("waiting"));
    w.monitor->withMemory([](sim::MemoryModel& m) { QVERIFY(m.commands().empty()); });
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->advancedDiagsPage);
    QVERIFY(!w.window->operationInProgress);
    QVERIFY(w.prompt.messages.isEmpty());
    QVERIFY(m_stub.requests().isEmpty());
}

void TestWindowDiagnostics::advancedButtonsReachTheirCommands_data()
{
    // What shows that the command ran: its progress dialog, its question, its file dialog, or the
    // files it wrote (the monitor sits in its loader; progress dialogs are cancelled at once).
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("evidence");
    // Each evidence value is a kind, a colon and the text to look for; the test splits it at the
    // first colon.
    QTest::newRow("save application diagnostics") << "saveAppDiagsButton"
                                                  << "upload:ID0-VxUtilityLog_";
    QTest::newRow("read SPI diag log") << "readSPIDataLog"
                                       << "progress:Reading SPI Log Diag Memory...";
    QTest::newRow("clear program only") << "clearSPIProgramOnlyButton"
                                        << "question:firmware";
    QTest::newRow("read flash") << "readFlashMemoryButton"
                                << "diagdata:KelmFlashMem0000.bin";
    QTest::newRow("read RAM") << "readRAMButton"
                              << "diagdata:KelmInternalMemType0-0000.bin";
    QTest::newRow("read SPI log complete image") << "readSPILogAllButton"
                                                 << "progress:Reading SPI Log Memory...";
    QTest::newRow("clear log memory") << "clearSPILogMemoryButton"
                                      << "question:log memory";
    QTest::newRow("write complete image") << "writeSPILogAllButton"
                                          << "dialog:Choose a binary file to read from";
    QTest::newRow("clear complete image") << "clearSPIImageButton"
                                          << "question:whole binary area";
    QTest::newRow("read SPI binary") << "readSPIBinaryAllButton"
                                     << "progress:Reading SPI Binary Data...";
}

void TestWindowDiagnostics::advancedButtonsReachTheirCommands()
{
    QFETCH(QString, button);
    QFETCH(QString, evidence);
    DiagWindow w;
    // The monitor starts in its loader, so each button's command can run without first switching
    // it.
    QVERIFY(w.attach(9, true));
    w.prompt.onProgress = [](QProgressDialog* dialog) {
        // Cancelling on the next event-loop turn lets the dialog be recorded while long reads stop
        // early.
        QTimer::singleShot(0, dialog, &QProgressDialog::cancel);
    };
    w.window->ui->advancedDiagsPage->findChild<QPushButton*>(button)->click();
    QVERIFY(w.settle());
    // For example, "question:whole binary area" gives kind "question" and what "whole binary
    // area"; section(':', 1) keeps everything after the first colon.
    const QString kind = evidence.section(':', 0, 0);
    const QString what = evidence.section(':', 1);
    if (kind == "progress") {
        QStringList labels;
        for (const auto& p : w.prompt.progressDialogs)
            labels << p.label;
        QVERIFY2(labels.contains(what), qPrintable(labels.join(", ")));
    } else if (kind == "question") {
        QCOMPARE(w.prompt.messages.size(), 1);
        QVERIFY(w.prompt.messages[0].text.contains(what));
    } else if (kind == "dialog") {
        QCOMPARE(w.prompt.dialogCaptions, QStringList{what});
    } else if (kind == "diagdata") {
        QVERIFY(filesIn(DiagWindow::diagData()).contains(what));
    } else {
        // The remaining kind, "upload", expects a file in the Upload folder whose name contains
        // the given prefix.
        QVERIFY(!filesIn(logFolder() + "/Upload").filter(what).isEmpty());
    }
}

void TestWindowDiagnostics::pagesAndAddressColour()
{
    DiagWindow w;
    auto* ui = w.window->ui;
    ui->stackedWidget->setCurrentWidget(ui->maintainMonitorMenuPage);
    ui->pushButtonDiagnoseProblems->click();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->diagnoseProblemsPage);
    // Each line edit checks what is typed; the colour follows whether the whole text is an address.
    QTest::keyClicks(ui->diagnoseProblemsEmailLineEdit, "A+B@EXAMPLE");
    QCOMPARE(ui->diagnoseProblemsEmailLineEdit->styleSheet(), QString("QLineEdit {color:red;}"));
    QTest::keyClicks(ui->diagnoseProblemsEmailLineEdit, ".CO");
    QCOMPARE(ui->diagnoseProblemsEmailLineEdit->styleSheet(), QString("QLineEdit {color:black;}"));
    ui->diagnoseProblemsCommentsText->setPlainText("it stops");
    ui->pushButtonDiagnoseProblemsBack->click();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->maintainMonitorMenuPage);
    ui->pushButtonDiagnoseProblems->click();
    // Leaving the page and coming back keeps both the address and the comments.
    QCOMPARE(ui->diagnoseProblemsEmailLineEdit->text(), QString("A+B@EXAMPLE.CO"));
    QCOMPARE(ui->diagnoseProblemsCommentsText->toPlainText(), QString("it stops"));
    // No monitor: Send starts nothing.
    w.window->monitorPresent = false;
    ui->pushButtonDiagnoseProblemsSend->click();
    QVERIFY(!w.window->diagnosticsInProcess);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->diagnoseProblemsPage);

    ui->pushButtonFeedback->click();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->feedbackPage);
    ui->pushButtonFeedbackBack->click();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->mainMenuPage);
}

void TestWindowDiagnostics::diagnosticsRunOnABikeMonitor()
{
    DiagWindow w;
    auto sim = w.attach(11);
    QVERIFY(sim);
    loadLogMemory(*sim, m_image);
    auto* ui = w.window->ui;
    ui->diagnoseProblemsEmailLineEdit->setText("a+b@example.co");
    ui->diagnoseProblemsCommentsText->setPlainText("Display goes blank");
    ui->stackedWidget->setCurrentWidget(ui->diagnoseProblemsPage);
    ui->pushButtonDiagnoseProblemsSend->click();
    // The click sets the flag at once, before any of the run's work finishes.
    QVERIFY(w.window->diagnosticsInProcess);
    // The longer 120 s budget covers the trip through the loader and back.
    QVERIFY(w.settle(120000));
    QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 1, 20000);

    // The monitor went to its loader and is back in its application.
    QVERIFY(!featureReports(sim->log()).empty());
    QTRY_VERIFY(!sim->loaderMode());
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->mainMenuPage);
    QVERIFY(!w.window->operationInProgress && !w.window->diagnosticsInProcess);

    // The time-stamp pattern is an underscore, eight digits, a hyphen and six digits.
    const QString stamp = "_\\d{8}-\\d{6}";
    // The same image and JSON files must be in both the log folder and its Upload folder.
    for (const QString& folder : {logFolder(), logFolder() + "/Upload"}) {
        const QStringList files = filesIn(folder);
        auto one = [&](const QString& pattern) {
            const QStringList found = files.filter(QRegularExpression("^" + pattern + "$"));
            // Returns a path only when exactly one file matches, so a missing or doubled file
            // fails the checks below.
            return found.size() == 1 ? folder + "/" + found.first() : QString();
        };
        const QString image = one("ID0-KelmSPILogMem" + stamp + "\\.bin");
        QVERIFY2(!image.isEmpty(), qPrintable(files.join(", ")));
        QVERIFY(DiagWindow::read(image) == m_image);
        const QString imageJson = one("ID0-KelmSPILogMem" + stamp + "\\.json");
        const QString binary = one("ID0-KelmSPIBinaryMem" + stamp + "\\.bin");
        const QString areaJson = one("KelmSPILogMem" + stamp + "\\.json");
        QVERIFY(!imageJson.isEmpty() && !binary.isEmpty() && !areaJson.isEmpty());
        // The binary-area image must be 0x800000 bytes, which is 8 MiB.
        QCOMPARE(QFileInfo(binary).size(), qint64(0x800000));
        // Both decodings equal the independent decoder's reading of the image.
        for (const QString& json : {imageJson, areaJson}) {
            QProcess oracle;
            // The oracle decodes all_types.bin on its own and exits 0 only when the JSON matches;
            // its standard output is shown on failure.
            oracle.start("/usr/bin/python3", {ZurevidTest::sourcePath("/tests/diagnostics/diaglog_oracle.py"),
                                              m_dir.filePath("all_types.bin"), "--compare", json});
            QVERIFY(oracle.waitForFinished(60000));
            QVERIFY2(oracle.exitCode() == 0, oracle.readAllStandardOutput().constData());
        }
        // A file name starting with a dot would be a hidden file left behind.
        QVERIFY(files.filter(QRegularExpression("^\\.")).isEmpty()); // no hidden file left behind
    }
    QVERIFY(!filesIn(logFolder() + "/Upload")
                 .filter(QRegularExpression("^ID0-VxUtilityLog" + stamp + "\\.csv$"))
                 .isEmpty());

    // The body is decoded by Python's form parser into name and value pairs in their original
    // order.
    const auto fields = parsedByPython(mails().first().body);
    QCOMPARE(fields.size(), 5);
    QCOMPARE(fields[3], (QPair<QString, QString>("subject", "Velmarix Zurevid Diagnostics")));
    QCOMPARE(fields[1], (QPair<QString, QString>("h:Reply-To", "a+b@example.co")));
    // The text is the contact line, the uploaded log file name, a blank line, then the comments.
    QVERIFY(QRegularExpression("^Customer contact: a\\+b@example.co\nWe've uploaded diagnostic file "
                               "ID0-VxUtilityLog" +
                               stamp + "\\.csv\n\nDisplay goes blank$")
                .match(fields[4].second)
                .hasMatch());
}

void TestWindowDiagnostics::diagnosticsRunOnAnOlderMonitor()
{
    DiagWindow w;
    // Device code 2 is the older monitor: the run reads no log memory and never enters the loader.
    auto sim = w.attach(2);
    QVERIFY(sim);
    auto* ui = w.window->ui;
    ui->diagnoseProblemsEmailLineEdit->setText("user@example.com");
    ui->stackedWidget->setCurrentWidget(ui->diagnoseProblemsPage);
    ui->pushButtonDiagnoseProblemsSend->click();
    QVERIFY(w.settle());
    QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 1, 20000);
    QVERIFY(featureReports(sim->log()).empty()); // no loader
    const QStringList uploads = filesIn(logFolder() + "/Upload");
    // Only the application log is uploaded; no SPI image files are written.
    QCOMPARE(uploads.size(), 1);
    QVERIFY(uploads.first().startsWith("ID0-VxUtilityLog_"));
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->mainMenuPage);
    QVERIFY(!w.window->diagnosticsInProcess);
}

void TestWindowDiagnostics::diagAreaByFirmwareVersion_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<bool>("reads");
    // Code 7 reads the log area from firmware 27.002 on but not at 27.001; code 12 never reads it,
    // and code 11 always does.
    QTest::newRow("code 7, 27.1") << 7 << "5300-000320-027.001" << false;
    QTest::newRow("code 7, 27.2") << 7 << "5300-000320-027.002" << true;
    QTest::newRow("code 12, any version") << 12 << "5300-000409-099.000" << false;
    QTest::newRow("code 11, any version") << 11 << "5300-000368-001.000" << true;
}

void TestWindowDiagnostics::diagAreaByFirmwareVersion()
{
    QFETCH(int, code);
    QFETCH(QString, firmware);
    QFETCH(bool, reads);
    DiagWindow w;
    // The adjust callback replaces the simulated firmware version string before the monitor is
    // plugged in.
    auto sim = w.attach(uint8_t(code), false, [&](sim::Config& c) { c.fwVersion = firmware.toStdString(); });
    QVERIFY(sim);
    loadLogMemory(*sim, m_image);
    w.window->ui->readSPIDataLog->click();
    QVERIFY(w.settle());
    QTRY_VERIFY(!sim->loaderMode());
    // The loader is entered only in the rows where the log area is read.
    QCOMPARE(!featureReports(sim->log()).empty(), reads);
    const QStringList json = filesIn(logFolder()).filter(QRegularExpression("^KelmSPILogMem_.*\\.json$"));
    QCOMPARE(json.size(), reads ? 1 : 0);
    QVERIFY(mails().isEmpty()); // not a diagnostics run: no notice
}

void TestWindowDiagnostics::feedbackMail_data()
{
    QTest::addColumn<bool>("uploads");
    QTest::newRow("uploads on") << true;
    QTest::newRow("uploads off") << false;
}

void TestWindowDiagnostics::feedbackMail()
{
    QFETCH(bool, uploads);
    DiagWindow w;
    // The setting decides only whether the mail text names an uploaded file.
    w.window->uploadDiagnostics = uploads;
    auto* ui = w.window->ui;
    ui->pushButtonFeedback->click();
    ui->feedbackEmailLineEdit->setText("a+b@example.co");
    // The ampersand and newline make the form encoding matter; Python's decoder must give them
    // back unchanged.
    ui->feedbackText->setPlainText("x & y\nz");
    ui->pushButtonFeedbackSend->click();
    QTRY_COMPARE_WITH_TIMEOUT(mails().size(), 1, 20000);
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->mainMenuPage);
    QCOMPARE(w.prompt.messages.size(), 1);
    QVERIFY(w.prompt.messages[0].text.startsWith("Thanks for your feedback!"));

    const NetStubRequest mail = mails().first();
    QCOMPARE(mail.method, QString("POST"));
    // Basic authentication sends the base64 form of the credential that init put in the secret
    // store.
    QCOMPARE(mail.header("Authorization"), QByteArray("Basic ") + QByteArray("api:key-test").toBase64());
    const auto fields = parsedByPython(mail.body);
    QStringList names;
    for (const auto& f : fields)
        names << f.first;
    // The form fields arrive in this exact order.
    QCOMPARE(names, (QStringList{"from", "h:Reply-To", "to", "subject", "text"}));
    QCOMPARE(fields[0].second, QString("info@example.com"));
    QCOMPARE(fields[1].second, QString("a+b@example.co"));
    QCOMPARE(fields[2].second, QString("support@example.com"));
    QCOMPARE(fields[3].second, QString("Velmarix Zurevid Feedback"));
    const QStringList saved = filesIn(logFolder() + "/Upload");
    QCOMPARE(saved.size(), 1); // saved whatever the setting says; the worker decides
    // The console link holds the date as year, year-month and year-month-day folders.
    const QString today = QDate::currentDate().toString("yyyy/yyyy-MM/yyyy-MM-dd");
    const QString uploadedLine = "We've uploaded diagnostic file https://console.example.com/s3/object/"
                                 "diagnostics.velmarix.com/utility/" +
                                 today + "/" + saved.first() + "\n\n";
    // The uploaded-file line and its blank line appear only when uploads are on.
    QCOMPARE(fields[4].second,
             "Customer contact: a+b@example.co\n" + (uploads ? uploadedLine : QString()) + "x & y\nz");
}

void TestWindowDiagnostics::invalidAddressSendsNothing()
{
    DiagWindow w;
    auto* ui = w.window->ui;
    for (QLineEdit* field : {ui->feedbackEmailLineEdit, ui->diagnoseProblemsEmailLineEdit}) {
        // "a@b" has no dot after the @, so both pages refuse it before sending.
        field->setText("a@b");
        w.prompt.messages.clear();
        (field == ui->feedbackEmailLineEdit ? ui->pushButtonFeedbackSend : ui->pushButtonDiagnoseProblemsSend)
            ->click();
        QCOMPARE(w.prompt.messageTexts(), QStringList{"Please enter a valid email address."});
        QCOMPARE(w.prompt.messages[0].icon, QMessageBox::Warning);
    }
    QTest::qWait(200);
    QVERIFY(mails().isEmpty());
    QVERIFY(filesIn(logFolder() + "/Upload").isEmpty());
}

QTEST_MAIN(TestWindowDiagnostics)
#include "tst_window_diagnostics.moc"
