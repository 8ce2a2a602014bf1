// A request that reaches the sign-in reply server from this computer: its first line is read
// for the redirect's query items.

#include "o2replyserver.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        return true;
    }();
    Q_UNUSED(quiet);
    O2ReplyServer server;
    QByteArray request(reinterpret_cast<const char*>(data), int(size));
    server.parseQueryParams(&request);
    return 0;
}
