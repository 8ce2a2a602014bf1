// Fuzz entry over the diagnostic-log decoder. The input is a small log-memory image: its first
// 48 bytes (or fewer) are the header block, and the access table and record region are the
// bytes its words name, cut short where the input ends. Every decoded entry is then written in
// both of its forms.

#include "kelmdiaglog.h"

#include <QtEndian>
#include <cstddef>
#include <cstdint>

namespace {
QByteArray part(const QByteArray& data, int offsetWord, int lengthWord)
{
    if (data.size() < offsetWord + 4 || data.size() < lengthWord + 4)
        return {};
    const quint64 offset = qFromLittleEndian<quint32>(data.constData() + offsetWord);
    const quint64 length = qFromLittleEndian<quint32>(data.constData() + lengthWord);
    if (offset >= quint64(data.size()))
        return {};
    return data.mid(qsizetype(offset), qsizetype(qMin<quint64>(length, quint64(data.size()) - offset)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size)
{
    const QByteArray data(reinterpret_cast<const char*>(bytes), qsizetype(size));
    QByteArray header = data.left(48);
    QByteArray table = part(data, 0x18, 0x1C);
    QByteArray records = part(data, 0x28, 0x2C);
    kelmDiagLog log;
    log.parse(&header, &table, &records);
    QString delimiter = QStringLiteral(",");
    for (DiagLogEntry* e : log.entries()) {
        e->getDiagLogEntryData();
        e->getDiagLogEntryData(delimiter);
    }
    return 0;
}
