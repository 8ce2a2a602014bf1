#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Stands in for the desktop's opener (xdg-open) while it lives: QDesktopServices::openUrl hands it
// every address of the schemes given. Accepting, it records each address and openUrl answers true,
// as when the desktop found an application. Refusing, openUrl answers false, as on a desktop with
// no application (or no browser) for the address.
class DesktopStandIn : public QObject
{
    Q_OBJECT
public:
    enum Mode
    {
        Accept,
        Refuse
    };
    DesktopStandIn(Mode mode, const QStringList& schemes);
    ~DesktopStandIn() override;

    // The warning Qt prints for each refused address (see refuse()), for QTest::ignoreMessage.
    static const char* const refusalWarning;

    QList<QUrl> urls; // the addresses accepted, in order

public slots:
    void open(const QUrl& url);
    // Qt takes a handler's answer as whether the handler could be called, not as what it returns;
    // so the refusing stand-in is registered under this slot, which takes no address: the call
    // fails, openUrl answers false, and Qt warns that it found no such method.
    void refuse();

private:
    QStringList schemes;
};
