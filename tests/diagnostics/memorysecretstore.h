#pragma once

#include "o0abstractstore.h"

#include <QHash>
#include <QMutex>

// Stands in for the keyring in tests: secrets held in memory, readable from any thread.
class MemorySecretStore : public O0AbstractStore
{
public:
    QString value(const QString& key, const QString& defaultValue = QString()) override
    {
        QMutexLocker lock(&m_mutex);
        return m_values.value(key, defaultValue);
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
