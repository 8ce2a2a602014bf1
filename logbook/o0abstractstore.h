#pragma once

#include <QObject>
#include <QString>

// Where the OAuth client keeps its token state, one text per key.
class O0AbstractStore : public QObject
{
    Q_OBJECT
public:
    explicit O0AbstractStore(QObject* parent = nullptr) : QObject(parent) {}

    // The text stored under key, or defaultValue when the store holds none.
    virtual QString value(const QString& key, const QString& defaultValue = QString()) = 0;
    virtual void setValue(const QString& key, const QString& value) = 0;
};
