#pragma once

#include "diagnosticsaccounts.h"

#include <QHash>
#include <QMutex>

// Stands in for the keyring in tests: secrets held in memory, readable from any thread.
class MemorySecretStore : public DiagnosticsAccounts::SecretStore
{
public:
    QString value(const QString& key) override
    {
        QMutexLocker lock(&m_mutex);
        return m_values.value(key);
    }
    void setValue(const QString& key, const QString& value) override
    {
        QMutexLocker lock(&m_mutex);
        m_values.insert(key, value);
    }

private:
    QMutex m_mutex;
    QHash<QString, QString> m_values;
};
