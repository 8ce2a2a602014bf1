#pragma once

#include <QObject>
#include <QString>

// Where the OAuth client keeps its token state, one text per key. Keys may be kept under a group
// ("group/key"), so that several clients can share one store.
class O0AbstractStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString groupKey READ groupKey WRITE setGroupKey NOTIFY groupKeyChanged)
public:
    explicit O0AbstractStore(QObject* parent = nullptr) : QObject(parent) {}

    // The text stored under key, or defaultValue when the store holds none.
    virtual QString value(const QString& key, const QString& defaultValue = QString()) = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;

    QString groupKey() const { return m_groupKey; }
    void setGroupKey(const QString& groupKey)
    {
        if (m_groupKey == groupKey)
            return;
        m_groupKey = groupKey;
        emit groupKeyChanged();
    }

signals:
    void groupKeyChanged();

protected:
    // The key as stored: below the group when there is one.
    QString fullKey(const QString& key) const
    {
        return m_groupKey.isEmpty() ? key : m_groupKey + QLatin1Char('/') + key;
    }

private:
    QString m_groupKey;
};
