#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

// One result of a bulk upload that the online logbook did not create: its place in the upload,
// the service's status code and its message to the user.
class EntryUpdateErrorData : public QObject
{
    Q_OBJECT
public:
    explicit EntryUpdateErrorData(QObject* parent = nullptr) : QObject(parent) {}

    qint64 index = 0; // position in the uploaded list and in the reply, from 0
    int code = -1;    // the result's "status_code" (0 when the result had none)
    QString message;  // the result's "message", empty when absent
};

typedef QList<EntryUpdateErrorData*> ErrorDataList;
Q_DECLARE_METATYPE(ErrorDataList)
