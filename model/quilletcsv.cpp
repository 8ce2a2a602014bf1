/*
 * Writes the card's logged workouts to a delimited text file. For each valid user slot it writes a
 * line with the user's name and a line of group headings. Before the user's first workout that is
 * not deleted it writes a column-header row, then a summary row for each workout that is not
 * deleted, followed by that workout's own detail rows from getWorkoutData. Deleted workouts and
 * invalid user slots are skipped. Open and write failures are shown through UiBridge as warnings
 * and make the call return false.
 */
#include "quillet.h"

#include "apppaths.h"
#include "uibridge.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <QStringConverter>
#include <QTextStream>

// Translates in the "Quillet" context, the same context used by the QT_TRANSLATE_NOOP marks below,
// so the marked column names are found when the header loop passes them through here.
static QString tq(const char* text)
{
    return QCoreApplication::translate("Quillet", text);
}

static QString programTitle()
{
    return AppPaths::programTitle();
}

// The file is written through a QSaveFile: it replaces the old content only once everything was
// written, and a failed write is reported instead of leaving a cut-off file behind.
bool Quillet::saveToCsvFile(const QString& fileName, const QString& delimiter)
{
    QSaveFile file(fileName);
    // If the file cannot be opened, the method returns false before writing anything, and the
    // existing file on disk is left as it was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        // The box's text is fixed; the file and the reason go below it.
        UiBridge::instance().warning(nullptr, programTitle(), tq("Cannot open file for writing"),
                                     tq("%1: %2").arg(fileName, file.errorString()));
        return false;
    }
    QTextStream out(&file);
    out.setAutoDetectUnicode(false);
    // The encoding is fixed to UTF-8 whatever the system locale is, so user names with non-ASCII
    // letters come out the same on every machine.
    out.setEncoding(QStringConverter::Utf8);

    const QString version = QStringLiteral("%1.%2").arg(7.14, 0, 'f', 2).arg(0);
    out << programTitle() << " - "
        << QCoreApplication::translate("VxUtilityMainWindow", "Version", "Program Version") << " " << version
        << Qt::endl;

    const QString d = delimiter;
    for (int u = 0; u < kUsers; ++u) {
        if (!userValid[u])
            continue;
        // The name is escaped once for this user and reused on every summary row. getWorkoutData
        // receives the raw name and escapes it itself.
        const QString name = QuilletWorkout::csvField(staticInfo[u].name, d);
        out << tq("Log Data for:") << d << name << "\n";
        out << d.repeated(5) << tq("Total Workout Results") << d.repeated(4)
            << tq("Split or Work Interval Results") << d.repeated(4) << tq("Results Calculated by Formulas")
            << d.repeated(3) << tq("Interval Rest Results") << "\n";
        bool first = true;
        for (QuilletWorkout* workout : userWorkouts[u].workouts) {
            if (workout->deleted)
                continue;
            // The column-header row is written only before the first workout that is not deleted.
            // A user whose workouts are all deleted therefore gets the two heading lines but no
            // column row. The choice between bike and rower wording depends only on that first
            // workout's machine type.
            if (first) {
                first = false;
                const bool bike = QuilletWorkout::isBikeMachine(workout->machineType);
                const char* const bikeNames[] = {QT_TRANSLATE_NOOP("Quillet", "Avg RPM"),
                                                 "Avg Heart Rate",
                                                 "Time",
                                                 "Meters",
                                                 QT_TRANSLATE_NOOP("Quillet", "RPM"),
                                                 "Heart Rate",
                                                 QT_TRANSLATE_NOOP("Quillet", "/1000m"),
                                                 "Cal/hr",
                                                 "Watt"};
                const char* const rowNames[] = {QT_TRANSLATE_NOOP("Quillet", "Avg SPM"),
                                                QT_TRANSLATE_NOOP("Quillet", "Avg Heart Rate"),
                                                "Time",
                                                "Meters",
                                                QT_TRANSLATE_NOOP("Quillet", "SPM"),
                                                QT_TRANSLATE_NOOP("Quillet", "Heart Rate"),
                                                QT_TRANSLATE_NOOP("Quillet", "/500m"),
                                                QT_TRANSLATE_NOOP("Quillet", "Cal/hr"),
                                                QT_TRANSLATE_NOOP("Quillet", "Watt")};
                // There are six shared columns, nine machine-specific ones and three rest columns,
                // 18 in all. Each is written with a leading delimiter so that it lines up under
                // the rows, which also begin with a delimiter.
                QStringList columns{tq("Name"),         tq("Date"), tq("Time of Day"),
                                    tq("Workout Name"), tq("Time"), tq("Meters")};
                for (const char* column : bike ? bikeNames : rowNames)
                    columns << tq(column);
                columns << tq("Time") << tq("Meters") << tq("Heart Rate");
                for (const QString& column : columns)
                    out << d << QuilletWorkout::csvField(column, d);
            }
            // Each workout starts after a blank line. The leading delimiter and the escaped name
            // fill the Name column ahead of the summary fields.
            out << "\n\n" + d + name + d + workout->getWorkoutSummary(d) +
                       workout->getWorkoutData(staticInfo[u].name, d);
        }
        out << "\n\n";
    }
    out.flush();
    // The stream status is checked before commit, so a failed write is never committed. An
    // uncommitted QSaveFile leaves the target file as it was.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        UiBridge::instance().warning(nullptr, programTitle(),
                                     tq("Error writing to file %1: %2").arg(fileName, file.errorString()));
        return false;
    }
    return true;
}
