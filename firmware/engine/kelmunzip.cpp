/*
 * Reads a whole 7z archive into memory, checks its 32-byte start header itself, then lets
 * libarchive walk the entries and either keeps each file's bytes under its bare name or writes the
 * entries into the archive's own folder. unzip drives this: it opens the file, caps its size,
 * reads it in one go, calls checkStartHeader, readEntries and, when writing, writeEntries, and
 * closes the file on every path after opening. m_errorCode holds the result of the last unzip
 * call. m_lastResult takes the start-header result and any later failure. A failed write removes
 * the files this call had already written.
 */
#include "kelmunzip.h"

#include <QDir>
#include <QSaveFile>
#include <QStringList>

#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include <cstring>

namespace {

// 7z start header (32 bytes, little-endian):
//   0  6  signature 37 7A BC AF 27 1C
//   6  1  major version (0)      7  1  minor version
//   8  4  CRC-32 of bytes 12..31
//  12  8  next-header offset (from byte 32)   20  8  next-header size   28  4  next-header CRC-32
constexpr char Signature[6] = {'7', 'z', char(0xBC), char(0xAF), char(0x27), char(0x1C)};
// The next-header offset in the start header counts from the end of these 32 bytes.
constexpr int StartHeaderSize = 32;

// Assembles width bytes little-endian from position at; for example, bytes 34 12 at width 2 give
// 0x1234. The caller must have checked that the bytes exist.
quint64 le(const QByteArray& b, int at, int width)
{
    quint64 v = 0;
    for (int i = 0; i < width; ++i)
        v |= quint64(static_cast<unsigned char>(b.at(at + i))) << (8 * i);
    return v;
}

// zlib CRC-32 of one buffer, started from zlib's own initial value.
quint32 crc(const char* data, qint64 size)
{
    return quint32(crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(data), uInt(size)));
}

// libarchive names its failures only in text; these are the texts its 7z reader uses.
short mapReadFailure(struct archive* a, bool data)
{
    const char* s = archive_error_string(a); // may be null (seen on truncated input)
    const QByteArray text = s ? QByteArray(s) : QByteArray();
    // The first matching text decides. A CRC failure while reading data means a damaged entry, but
    // while reading headers it means the archive's structure is bad, so it is reported as
    // NotArchive.
    if (text.contains("CRC"))
        return data ? KelmUnzip::EntryCrcError : KelmUnzip::NotArchive;
    if (text.contains("encrypted") || text.contains("codec") || text.contains("Unsupported") ||
        text.contains("unsupported"))
        return KelmUnzip::Unsupported;
    if (text.contains("memory") || text.contains("allocate"))
        return KelmUnzip::OutOfMemory;
    if (text.contains("Truncated") || text.contains("truncated") || text.contains("Premature"))
        return KelmUnzip::PackedDataShort;
    // Any text not recognised, including a null one, is a data error while reading data and
    // NotArchive otherwise.
    return data ? KelmUnzip::DataError : KelmUnzip::NotArchive;
}

} // namespace

KelmUnzip::KelmUnzip() : m_info(std::make_unique<QFileInfo>()) {}

KelmUnzip::KelmUnzip(const QString& archivePath) : m_info(std::make_unique<QFileInfo>())
{
    setName(archivePath);
}

KelmUnzip::~KelmUnzip()
{
    if (isOpen())
        close();
}

// The path serves both the QFile and m_info, whose absolutePath is the folder writeEntries
// extracts into.
void KelmUnzip::setName(const QString& archivePath)
{
    m_fileName = archivePath;
    setFileName(archivePath);
    m_info->setFile(archivePath);
}

// Accepts only relative, forward-slash names whose every part is a real name. For example,
// "fw/app.s19" and "fw/" pass, while "fw//a", "./a", "a/../b", "C:x" and "a\b" fail.
bool KelmUnzip::isSafeEntryName(const QString& name)
{
    if (name.isEmpty() || name.startsWith('/') || name.contains('\\') || name.contains(QChar(0)))
        return false;
    if (name.size() >= 2 && name.at(1) == ':')
        return false; // a drive letter
    QString trimmed = name;
    // Only one slash is removed, so "fw//" still leaves an empty part and is rejected.
    if (trimmed.endsWith('/'))
        trimmed.chop(1); // directories come with a trailing slash
    for (const QString& part : trimmed.split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

// The checks run in byte order: ShortRead when the bytes end before the field being checked,
// NotArchive on a wrong signature, major version or CRC. For example, a 4-byte file is ShortRead,
// but 8 bytes with a wrong signature are NotArchive.
short KelmUnzip::checkStartHeader(const QByteArray& archive, bool* empty) const
{
    *empty = false;
    if (archive.size() < 6)
        return ShortRead;
    if (memcmp(archive.constData(), Signature, 6) != 0)
        return NotArchive;
    if (archive.size() < 7)
        return ShortRead;
    if (archive.at(6) != 0)
        return NotArchive;
    if (archive.size() < StartHeaderSize)
        return ShortRead;
    // The CRC stored at offset 8 covers bytes 12 to 31.
    if (crc(archive.constData() + 12, 20) != quint32(le(archive, 8, 4)))
        return NotArchive;
    const quint64 offset = le(archive, 12, 8);
    const quint64 size = le(archive, 20, 8);
    // A next header of size 0 marks an archive with no entries. unzip then finishes with Ok and
    // extracts nothing.
    if (size == 0) {
        *empty = true;
        return Ok;
    }
    // Each value is checked against the archive limit before they are added together.
    if (offset > quint64(MaxArchiveSize) || size > quint64(MaxArchiveSize))
        return ReadError;
    // A next header beyond the end is a short read: the archive was cut.
    if (StartHeaderSize + offset + size > quint64(archive.size()))
        return ShortRead;
    if (crc(archive.constData() + StartHeaderSize + offset, qint64(size)) != quint32(le(archive, 28, 4)))
        return NotArchive;
    return Ok;
}

// Only directories and regular files are kept. Directories are kept only when writing to disk. On
// any failure, reading stops: the entry being read is dropped, and the entries read before it stay
// in out.
short KelmUnzip::readEntries(const QByteArray& archive, bool toFile, QList<Entry>* out)
{
    struct archive* a = archive_read_new();
    if (!a)
        return OutOfMemory;
    archive_read_support_format_7zip(a);
    archive_read_support_filter_all(a);
    short result = Ok;
    if (archive_read_open_memory(a, archive.constData(), size_t(archive.size())) != ARCHIVE_OK) {
        result = mapReadFailure(a, false);
        archive_read_free(a);
        return result;
    }
    qint64 total = 0;
    // One 64 KiB buffer is reused for every read.
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        struct archive_entry* e = nullptr;
        const int r = archive_read_next_header(a, &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r != ARCHIVE_OK) {
            // Every negative result is a failure, a warning included.
            result = mapReadFailure(a, false);
            break;
        }
        Entry entry;
        const char* utf8 = archive_entry_pathname_utf8(e);
        const char* raw = utf8 ? utf8 : archive_entry_pathname(e);
        entry.name = raw ? QString::fromUtf8(raw) : QString();
        const mode_t type = archive_entry_filetype(e);
        entry.directory = type == AE_IFDIR;
        if (!isSafeEntryName(entry.name)) {
            result = CannotCreate;
            break;
        }
        // Links and devices are skipped only after their names have passed the safety check, so an
        // unsafe link still ends the read.
        if (type != AE_IFDIR && type != AE_IFREG)
            continue; // links and devices have no place in a firmware archive
        if (entry.directory) {
            if (toFile)
                out->append(entry);
            continue;
        }
        // A declared size over the limit is refused before any byte is read. Entries without a
        // declared size rely on the running checks below.
        if (archive_entry_size_is_set(e) && archive_entry_size(e) > m_maxEntrySize) {
            result = OutOfMemory;
            break;
        }
        // The bytes arrive before the CRC verdict: keep them only after a clean end.
        for (;;) {
            const la_ssize_t n = archive_read_data(a, chunk.data(), size_t(chunk.size()));
            if (n == 0)
                break;
            if (n < 0) {
                result = mapReadFailure(a, true);
                break;
            }
            // Both limits are checked before appending. For example, with a 64 KiB chunk, an entry
            // stops as soon as its next chunk would take it past m_maxEntrySize.
            if (entry.data.size() + n > m_maxEntrySize || total + n > m_maxTotalSize) {
                result = OutOfMemory;
                break;
            }
            entry.data.append(chunk.constData(), n);
            total += n;
        }
        if (result != Ok)
            break;
        out->append(entry);
    }
    archive_read_free(a);
    return result;
}

short KelmUnzip::writeEntries(const QList<Entry>& entries)
{
    // The folder must already exist. Otherwise its canonical path is empty and nothing is written.
    const QString folder = m_info->absolutePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return CannotCreate;
    QStringList written;
    // Removes only the files written by this call; folders it created stay.
    auto undo = [&](short code) {
        for (const QString& path : written)
            QFile::remove(path);
        return code;
    };
    // Makes the folders of a relative path one level at a time, each resolved and checked before
    // the next is made: a link already in the target cannot lead a folder to be made outside it.
    auto makeFolders = [&](const QString& relative) {
        QString current = canonicalFolder;
        for (const QString& part : relative.split('/', Qt::SkipEmptyParts)) {
            const QString next = current + '/' + part;
            const QFileInfo info(next);
            // A dangling link does not exist but is a link, so it goes to the second branch and is
            // refused as not a folder.
            if (!info.exists() && !info.isSymLink()) {
                if (!QDir(current).mkdir(part))
                    return false;
            } else if (!info.isDir()) {
                return false; // a file, or a link to nothing
            }
            const QString real = QFileInfo(next).canonicalFilePath();
            // The trailing slash keeps a sibling such as "fw2" from passing as being inside "fw".
            if (real.isEmpty() || !real.startsWith(canonicalFolder + '/'))
                return false;
            current = real;
        }
        return true;
    };
    for (const Entry& e : entries) {
        const QString path = folder + '/' + e.name;
        if (e.directory) {
            if (!makeFolders(e.name))
                return undo(CannotCreate);
            continue;
        }
        // Creates the entry's parent folders. A bare file name gives an empty string, so no folder
        // is made.
        if (!makeFolders(e.name.section('/', 0, -2)))
            return undo(CannotCreate);
        // Refuses to write through a link that already sits at the file's own path.
        if (QFileInfo(path).isSymLink())
            return undo(CannotCreate);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves any earlier file in place.
        QSaveFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            m_lastResult = CannotCreate;
            return undo(CannotCreate);
        }
        if (f.write(e.data) != e.data.size() || !f.commit()) {
            f.cancelWriting();
            return undo(WriteFailed);
        }
        written << path;
    }
    return Ok;
}

bool KelmUnzip::unzip(bool toFile)
{
    m_errorCode = Ok;
    m_entries.clear();
    if (isOpen())
        close();
    if (!open(QIODevice::ReadOnly)) {
        m_errorCode = CannotOpen;
        return false;
    }
    auto finish = [&](short code) {
        close();
        m_errorCode = code;
        if (code != Ok)
            m_lastResult = code;
        return code == Ok;
    };
    if (QFile::size() > MaxArchiveSize)
        return finish(OutOfMemory);
    const QByteArray archive = readAll();
    // A read shorter than the file's size is a read error.
    if (archive.size() != QFile::size())
        return finish(ReadError);

    bool empty = false;
    short result = checkStartHeader(archive, &empty);
    m_lastResult = result;
    if (result != Ok)
        return finish(result);
    if (empty)
        return finish(Ok);

    QList<Entry> entries;
    result = readEntries(archive, toFile, &entries);
    if (!toFile) {
        // Entries that read cleanly before a failure stay available, as a caller may expect.
        for (const Entry& e : std::as_const(entries)) {
            if (!e.directory)
                m_entries.insert(e.name.section('/', -1), e.data);
        }
        return finish(result);
    }
    if (result != Ok)
        return finish(result);
    return finish(writeEntries(entries));
}
