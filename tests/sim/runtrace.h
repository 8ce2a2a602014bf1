#pragma once

// The program log of an update run, for following a run that fails: with KELMUPDATE_TRACE set in
// the environment, everything the run logs (but the monitor protocol's chatter) is printed when
// the trace is printed; without it nothing is captured. Header only; link `app`.
//
//     RunTrace trace;
//     ... run the update ...
//     trace.print({prompt->messageTexts().join('\n')});

#include "logcapture.h"

#include <QDebug>
#include <QStringList>

class RunTrace
{
public:
    RunTrace()
    {
        if (qEnvironmentVariableIsSet("KELMUPDATE_TRACE"))
            m_capture = LogCapture::start();
    }

    // Stops capturing and prints the lines, then `extra` (what the run showed the user).
    void print(const QStringList& extra = {})
    {
        if (!m_capture)
            return;
        m_capture->stop();
        for (const QString& line : m_capture->logLines()) {
            if (!line.contains("CSAFE") && !line.contains("Kelm3Auth"))
                qDebug().noquote() << line.left(300);
        }
        qDebug() << extra;
        m_capture.reset();
    }

private:
    QSharedPointer<LogCapture> m_capture;
};
