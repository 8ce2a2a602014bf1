/*
 * Supplies the fallback bridge, which writes boxes to the log and draws nothing, and an atomic
 * pointer through which another bridge replaces it from any thread.
 */
#include "uibridge.h"

#include "QsLog.h"

#include <atomic>

namespace {
UiBridge g_loggingBridge;
std::atomic<UiBridge*> g_installed = nullptr;
} // namespace

void UiBridge::information(QWidget*, const QString& title, const QString& text)
{
    QLOG_INFO() << title << ":" << text;
}

void UiBridge::warning(QWidget*, const QString& title, const QString& text, const QString& details)
{
    if (details.isEmpty())
        QLOG_WARN() << title << ":" << text;
    else
        QLOG_WARN() << title << ":" << text << details;
}

QObject* UiBridge::showBusyNote(QWidget*, const QString& title, const QString& text)
{
    QLOG_INFO() << title << ":" << text;
    // Nothing was shown, so callers get nullptr and have nothing to delete.
    return nullptr;
}

void UiBridge::setProgressRange(QProgressBar*, int, int) {}

void UiBridge::setProgressValue(QProgressBar*, int) {}

UiBridge& UiBridge::instance()
{
    // Loaded once, so the null test and the returned reference use the same pointer.
    UiBridge* installed = g_installed.load();
    return installed ? *installed : g_loggingBridge;
}

void UiBridge::install(UiBridge* bridge)
{
    g_installed.store(bridge);
}
