#pragma once

// What the update object's tests share: the HTTPS stand-in that takes the report of a finished
// update, a monitor group on the simulated bus, the scripted prompt, the four widgets of the
// window's form that the update object writes to, the version records and files a test makes, and
// a run followed to its end.

#include "../../devices/devicesfixture.h"
#include "../../sim/runtrace.h"
#include "durations.h"
#include "firmwareaccounts.h"
#include "firmwaresite.h"
#include "kelm5engine.h"
#include "kelmfileversion.h"
#include "kelmfirmware.h"
#include "kelmupdate.h"
#include "netstub.h"
#include "scriptedprompt.h"
#include "updatewidget.h"

#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

struct UpdateTestRig
{
    static constexpr const char* Password = "api-Pa55word";

    // Once per test case: the stand-in, trusted as the firmware site.
    bool startStub(QString* error)
    {
        qRegisterMetaType<QNetworkReply*>();
        if (!dir.isValid() || !stub.start(error))
            return false;
        QSslConfiguration::setDefaultConfiguration(stub.sslConfiguration());
        return true;
    }

    // Before each test: the site's report route, normal waits, a fresh bus and prompt.
    bool init()
    {
        QSettings s("Velmarix", "Zurevid");
        s.setValue(FirmwareAccounts::ApiBaseUrlKey, stub.url("/api/").toString());
        s.setValue(FirmwareAccounts::ApiPasswordKey, Password);
        stub.setRoutes({FirmwareSite::updateReport(FirmwareSite::basic("velmarixfirmware", Password))});
        stub.clearRequests();
        Durations::reset();
        bus = std::make_unique<MonitorsOnBus>();
        prompt = std::make_unique<ScriptedPrompt>();
        return bus->ready;
    }

    // After each test (anything that runs on the bus is ended before).
    void cleanup()
    {
        update.reset();
        prompt.reset();
        bus.reset();
        for (auto& r : records)
            Kelm5Engine::releaseImages(&r->bundle_info);
        records.clear();
        files.clear();
        Durations::reset();
    }

    KelmUpdate* makeUpdate()
    {
        update =
            std::make_unique<KelmUpdate>(nullptr, nullptr, KelmUpdateForm{&central, &info, &status, &pie});
        return update.get();
    }

    // Starts a prepared run on device and waits up to ms for its end, then settleMs more for
    // anything late (a second end, a time-out, the monitor's return); the end reports seen.
    QList<bool> runToEnd(KelmDevice* device, Kelm_FILE_VERSION* version, int ms, int settleMs,
                         const std::function<void()>& started = {})
    {
        QSignalSpy done(update.get(), &KelmUpdate::kelmUpdateDone);
        RunTrace trace;
        update->updateFirmware(&bus->group, device, version, false);
        update->updateKelm3Command(false);
        if (started)
            started();
        if (done.isEmpty())
            done.wait(ms);
        trace.print(prompt->messageTexts() << status.text());
        QTest::qWait(settleMs);
        QList<bool> out;
        for (const auto& args : done)
            out << args.at(0).toBool();
        return out;
    }

    QTemporaryDir dir;
    NetStub stub;
    std::unique_ptr<MonitorsOnBus> bus;
    std::unique_ptr<ScriptedPrompt> prompt;
    QWidget central;
    QLabel info;
    QLabel status;
    UpdateWidget pie;
    std::vector<std::unique_ptr<KelmFirmware>> files;
    std::vector<std::unique_ptr<Kelm_FILE_VERSION>> records;
    std::unique_ptr<KelmUpdate> update;
};
