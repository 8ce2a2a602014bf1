#pragma once

// Fixture files built by make_fixtures.py from the record layouts, and the byte-order conversion
// that the image objects perform around the model (card order on the medium, host order inside).

#include "imagestore.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

namespace Fixtures {

// Runs the generator into `dir`; empty string on success, else the error text.
QString generate(const QString& dir);
QJsonObject expectations(const QString& dir);
QByteArray readFile(const QString& path);

// Card image: fixed area and the records from 3948 to the input pointer.
void cardToHost(QByteArray& card);
void cardToCardOrder(QByteArray& card);

// The nine logbook files of `folder`.
void loadLogBook(const QString& folder, LogBookFileStore& store, unsigned int dynamicOffset);
void logBookToHost(LogBookFileStore& store);
void logBookToFileOrder(LogBookFileStore& store);
QStringList logBookFileNames();
QByteArray* logBookFile(LogBookFileStore& store, const QString& name);

} // namespace Fixtures
