// Printing of the results tree: every expanded user on pages of their own.

#include "workoutviewer.h"

#include "customqtreeview.h"
#include "prompt.h"
#include "quilletdatamodel.h"
#include "viewerlog.h"
#include "vxutilitymainwindowform.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardItem>
#include <QTextOption>

#include <cmath>

namespace {

// "X" characters appended to a column template; a count of 1 is raised to 2.
QString xs(int count)
{
    // A count of 0 or less gives an empty string. Otherwise the result is that many X's, so xs(3)
    // gives "XXX" and xs(1) gives "XX".
    if (count <= 0)
        return QString();
    return QString(count == 1 ? 2 : count, QLatin1Char('X'));
}

int groupFirstColumn(int lastColumn)
{
    // Maps the last column of a header group to its first: 5-8 total, 9-12 split, 13-15 calculated
    // and 16-18 rest, matching the group titles in line1. Any other column gives -1.
    switch (lastColumn) {
    case 8:
        return 5;
    case 12:
        return 9;
    case 15:
        return 13;
    case 18:
        return 16;
    default:
        return -1;
    }
}

} // namespace

// Shared pagination. getPageCount calls it with no callbacks to count pages, and printWorkouts
// calls it with callbacks to draw. Because both use the same rules, the printed "of N" agrees with
// the pages produced.
int WorkoutViewer::walkUserPages(const QModelIndex& userIndex, int linesPerPage, bool countCollapsed,
                                 const std::function<void(int)>& newPage,
                                 const std::function<void(int, int)>& line)
{
    if (!model || !form || !userIndex.isValid() || userIndex.model() != model)
        return 0;
    CustomQTreeView* tree = form->workoutTreeView;
    const int workouts = model->rowCount(userIndex);
    // A user with no workouts gives 0 pages. So does a collapsed user, unless countCollapsed is
    // set.
    if (workouts == 0 || (!countCollapsed && !tree->isExpanded(userIndex)))
        return 0;
    // At least one line per page is assumed, so a zero or negative value cannot make every line
    // start a new page.
    const int lines = qMax(1, linesPerPage);
    int page = 1;
    int lineNumber = 1;
    auto startPage = [&]() {
        ++page;
        lineNumber = 1;
        if (newPage)
            newPage(page);
    };
    for (int row = 0; row < workouts; ++row) {
        const QModelIndex workout = model->index(row, 0, userIndex);
        // Only the splits of expanded workouts count, unless countCollapsed is set.
        const int children = (countCollapsed || tree->isExpanded(workout)) ? model->rowCount(workout) : 0;
        // A workout and its splits stay together on one page. One that is taller than any page
        // starts on a fresh page (unless this one is still empty) and its splits run on over the
        // following pages, each with its own title and column header, so no line is lost.
        if (lineNumber + children > lines && (children + 1 <= lines || lineNumber > 1))
            startPage();
        if (line)
            line(row, -1);
        ++lineNumber;
        for (int child = 0; child < children; ++child) {
            // The splits of a workout too tall for one page carry on over the following pages, one
            // line at a time.
            if (lineNumber > lines)
                startPage();
            if (line)
                line(row, child);
            ++lineNumber;
        }
    }
    // The page count, with 1 for a user whose lines all fit on the first page.
    return page;
}

int WorkoutViewer::getPageCount(QModelIndex& userIndex, int linesPerPage, bool countCollapsed)
{
    return walkUserPages(userIndex, linesPerPage, countCollapsed, nullptr, nullptr);
}

void WorkoutViewer::printWorkouts()
{
    // Printing is refused while busy work is letting events run, because rows may be replaced
    // under the printer.
    if (busyDepth > 0) {
        // Rows may be replaced while the tree is built or printed: a print is refused meanwhile.
        setStatus(tr("<font color=red>Please wait until the results are shown, then print again.</font>"));
        return;
    }
    if (!model || !form) {
        VIEWER_DEBUG() << "Print asked for without results";
        return;
    }

    QPrinter printer(QPrinter::ScreenResolution);
    QPrintDialog dialog(&printer, this);
    dialog.setWindowTitle(tr("Print Workouts"));
    if (Prompt::instance().exec(&dialog) != QDialog::Accepted)
        return;

    BusyScope busy(this);
    QPainter painter;
    // If the painter cannot begin, printing stops before anything is drawn.
    if (!painter.begin(&printer)) {
        painter.end();
        VIEWER_DEBUG() << "Printing could not begin";
        return;
    }

    // The printer's horizontal DPI sets the margins: 1.5 inch on the left and 0.5 inch on the
    // right, before scaling.
    const double dpi = printer.logicalDpiX();
    setStatus(tr("<font color=green>Printing workouts, please wait...</font>"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);

    QFont bodyFont(QFont(QStringLiteral("ARIAL"), 12, 600), &printer);
    painter.setFont(bodyFont);
    const QFontMetricsF body(bodyFont, &printer);

    // These strings are passed to tr as disambiguation, so the short header titles are translated
    // separately from the same words used elsewhere.
    const char* l1 = "Print output header line 1 - keep short";
    const char* l2 = "Print output header line 2";
    QList<QString> line1 = {tr("Result Date/Time", l1),
                            tr("Result Name", l1),
                            tr("S", l1),
                            tr("D", l1),
                            tr("LWT", l1),
                            tr("Total Workout Results", l1),
                            QString(),
                            QString(),
                            QString(),
                            tr("Split/Work Interval Results", l1),
                            QString(),
                            QString(),
                            QString(),
                            tr("Calculated Results", l1),
                            QString(),
                            QString(),
                            tr("Interval Rest Results", l1),
                            QString(),
                            QString()};
    QList<QString> line2 = {QString(),      QString(),        QString(),          QString(),
                            QString(),      tr("Time", l2),   tr("Meters", l2),   tr("SPM", l2),
                            tr("HR", l2),   tr("Time", l2),   tr("Meters", l2),   tr("SPM ", l2),
                            tr("HR", l2),   tr("/500m", l2),  tr("Cal/Hour", l2), tr("Watt", l2),
                            tr("Time", l2), tr("Meters", l2), tr("HR", l2)};
    // Column widths in template characters, one per header column.
    const QList<int> widths = {16, 16, 2, 2, 3, 10, 6, 3, 3, 10, 6, 3, 3, 10, 4, 4, 10, 6, 3};

    // Column layout, in characters of a template, from the left margin.
    const double left = std::trunc(1.5 * dpi);
    int xWidth = static_cast<int>(body.horizontalAdvance(QLatin1Char('X')));
    if (xWidth == 0)
        xWidth = 8;
    QList<QRectF> columns;
    QList<QRectF> titleColumns;
    QString written;
    double x = left;
    // Each column's template is its line2 text padded with X's to its width. Text already at or
    // past its width gets "XX" as a gap. For example, "Meters" at width 6 becomes "MetersXX", and
    // "Time" at width 10 gets 6 X's.
    for (int i = 0; i < kColumns; ++i) {
        QString templ = line2.at(i);
        const int missing = widths.at(i) - static_cast<int>(templ.size());
        templ += missing > 0 ? xs(missing) : QStringLiteral("XX");
        // The first five columns have no group title, so each one is widened until its own line1
        // title fits.
        if (i <= 4) {
            const double titleWidth = body.horizontalAdvance(line1.at(i));
            const double templWidth = body.horizontalAdvance(templ);
            if (titleWidth > templWidth)
                templ += xs(static_cast<int>((titleWidth - templWidth) / xWidth + 1.0));
        }
        // At the last column of a group, the whole group is measured. If the group title is wider,
        // the extra X's go onto that last column.
        const int first = groupFirstColumn(i);
        if (first >= 0) {
            double sum = body.horizontalAdvance(templ);
            for (int c = first; c < i; ++c)
                sum += columns.at(c).width();
            const double titleWidth = body.horizontalAdvance(line1.at(first));
            if (titleWidth > sum)
                templ += xs(static_cast<int>((titleWidth - sum) / xWidth + 1.0));
        }
        QRectF rect = body.boundingRect(templ);
        rect.moveLeft(x);
        columns.append(rect);
        QRectF titleRect = body.boundingRect(line1.at(i));
        titleRect.moveLeft(x);
        titleColumns.append(titleRect);
        written += templ;
        // The next x is measured over all the text written so far, rather than by adding rounded
        // rectangle widths.
        x = left + body.horizontalAdvance(written);
    }
    const double right = qMax(columns.last().right(), titleColumns.last().right());

    const double rightMargin = std::trunc(0.5 * dpi);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    // The layout plus the right margin is scaled to the page width, so every later coordinate is
    // in layout units.
    const double scale = page.width() / (right + rightMargin);
    painter.scale(scale, scale);

    QFont titleFont(QFont(QStringLiteral("ARIAL"), 24, 600), &printer);
    QFont headerFont(QFont(QStringLiteral("ARIAL"), 12, 700), &printer);
    const QFontMetrics titleMetrics(titleFont, &printer);
    const QFontMetrics headerMetrics(headerFont, &printer);
    const double lsT = titleMetrics.lineSpacing();
    const double lsH = headerMetrics.lineSpacing();
    const double lsB = body.lineSpacing();
    // No logo is drawn, so nothing is reserved above the title band.
    QImage logo;
    const double top = 0.0;
    // The header starts two title lines down, and the body starts another 2.5 header lines below
    // that. Each body line is 2 units taller than the font's spacing.
    const double headerY = top + 2 * lsT;
    const double bodyY = top + 2 * lsT + 2.5 * lsH;
    const double lineHeight = lsB + 2.0;
    // Lines per page is the scaled page height left under bodyY, divided by the line height. For
    // example, a height of 1000 with bodyY 100 and a line height of 20 gives 45 lines.
    const int linesPerPage = static_cast<int>(std::trunc((page.height() / scale - bodyY) / lineHeight));
    printedLinesPerPage = linesPerPage;

    setStatus(QStringLiteral("<font color=green>") + tr("Printing...") + QStringLiteral("...</font>"));

    bool firstUser = true;
    for (int u = 0; u < model->rowCount(); ++u) {
        if (!model)
            break;
        QModelIndex userIndex = model->index(u, 0);
        QStandardItem* userItem = model->itemFromIndex(userIndex);
        const QString userName = getUserName(userIndex.data(Qt::DisplayRole).toString());
        // Collapsed workouts are left out here as in the drawing walk below, so "Page x of N"
        // matches what is printed.
        const int pages = getPageCount(userIndex, linesPerPage, false);
        if (!userItem || pages == 0)
            continue;

        auto pageStatus = [&](int pageNumber) {
            setStatus(QStringLiteral("<font color=green>") + userName.toHtmlEscaped() + tr(": ") +
                      tr("Printing page ") + QString::number(pageNumber) + tr(" of ") +
                      QString::number(pages) + QStringLiteral("...</font>"));
        };
        // Each user after the first starts on a new sheet.
        if (!firstUser) {
            printer.newPage();
            pageStatus(1);
        }
        firstUser = false;

        double y = bodyY;
        // Every page gets the title band and the column header, and y is set back to the first
        // body line.
        auto pageHead = [&](int pageNumber) {
            printPageHeaderFooter(painter, logo, titleFont, top, left, right, userName, pageNumber, pages);
            printWorkoutHeader(painter, line1, line2, columns, headerFont, headerY, 0.0, QString());
            y = bodyY;
        };
        pageHead(1);

        walkUserPages(
            userIndex, linesPerPage, false,
            [&](int pageNumber) {
                printer.newPage();
                pageStatus(pageNumber);
                pageHead(pageNumber);
            },
            [&](int row, int child) {
                if (child < 0) {
                    // Events run for up to 100 ms per workout, so the window stays responsive
                    // during a long print.
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
                    printWorkoutItem(painter, userItem, row, y, columns, lineHeight, 0);
                } else {
                    // Split lines are drawn from the workout item's own children, using the row
                    // and child indices that the walk passes in.
                    printWorkoutItem(painter, userItem->child(row, 0), child, y, columns, lineHeight, 0);
                }
            });
    }

    painter.end();
    setStatus(tr("<font color=green>Printing completed</font>"));
}

void WorkoutViewer::printPageHeaderFooter(QPainter& painter, QImage&, QFont& titleFont, double top,
                                          double left, double right, QString title, int page, int pages)
{
    // The painter's state is saved and restored, so the blue pen and title font do not leak into
    // the body.
    painter.save();
    painter.setFont(titleFont);
    painter.setPen(QPen(QBrush(Qt::blue), 4.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    const QFontMetrics metrics(titleFont, painter.device());
    const double lsT = metrics.lineSpacing();
    QRectF band(left, top, right - left, top + lsT);
    // Both texts share one band: the fixed title is aligned right and the user's name sits at the
    // left.
    painter.drawText(band, Qt::AlignRight, tr("Velmarix Rowing"));
    painter.drawText(band, title, QTextOption());

    const QString pageText = tr("Page") + QLatin1Char(' ') + QString::number(page) + QLatin1Char(' ') +
                             tr("of") + QLatin1Char(' ') + QString::number(pages);
    QFont small(titleFont);
    // The page number uses a font 8 points smaller. It is moved down by the difference in line
    // spacing, so its bottom roughly lines up with the larger text.
    small.setPointSizeF(titleFont.pointSizeF() - 8.0);
    const double d = lsT - QFontMetrics(small, painter.device()).lineSpacing();
    band.adjust(0, d, 0, 0);
    painter.setFont(small);
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, pageText);

    // The rule is drawn under the band, below the title font's underline position plus 4 units.
    const int ruleY = static_cast<int>(std::trunc(top + lsT + metrics.underlinePos() + 4.0));
    painter.drawLine(static_cast<int>(std::trunc(left)), ruleY, static_cast<int>(std::trunc(right)), ruleY);
    painter.restore();
}

void WorkoutViewer::printWorkoutHeader(QPainter& painter, QList<QString>& line1, QList<QString>& line2,
                                       QList<QRectF>& columns, QFont& headerFont, double y, double, QString)
{
    painter.save();
    painter.setFont(headerFont);
    // The header is not drawn when there are fewer titles or columns than line2 entries, so no
    // index below can run past a list.
    if (columns.size() < line2.size() || line1.size() < line2.size()) {
        painter.restore();
        return;
    }
    const QFontMetricsF metrics(headerFont, painter.device());
    const double ls = metrics.lineSpacing();
    const double ul = metrics.underlinePos();
    const QPen textPen = painter.pen();
    for (int i = 0; i < line2.size(); ++i) {
        const double x = columns.at(i).x();
        double width = -1;
        const double titleWidth = metrics.boundingRect(line1.at(i)).width();
        // Boxes are drawn for each of columns 0 to 4 and once per group, starting at 5, 9, 13 and
        // 16. A group's box runs to the right edge of its last column and is at least as wide as
        // the group title. The rest group's box gets 2 extra units.
        if (i <= 4)
            width = columns.at(i).width();
        else if ((i == 5 || i == 9) && i + 3 < columns.size())
            width = qMax(titleWidth, columns.at(i + 3).right() - x);
        else if ((i == 13 || i == 16) && i + 2 < columns.size())
            width = qMax(titleWidth, columns.at(i + 2).right() - x) + (i == 16 ? 2.0 : 0.0);
        if (width >= 0) {
            painter.setPen(QPen(QBrush(Qt::black), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
            painter.setBrush(QBrush(QColor(183, 192, 26), Qt::SolidPattern));
            painter.drawRect(static_cast<int>(std::trunc(x - 3.0)),
                             static_cast<int>(std::trunc(y - ls + 3.0)), static_cast<int>(std::trunc(width)),
                             static_cast<int>(std::trunc(2 * ls + ul)));
        }
        // The text pen saved before the loop is restored, so box outlines do not change the look
        // of the header text.
        painter.setPen(textPen);
        if (!line1.at(i).isEmpty())
            painter.drawText(QPoint(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y))),
                             line1.at(i));
        painter.drawText(QPoint(static_cast<int>(std::trunc(x)), static_cast<int>(std::trunc(y + ls))),
                         line2.at(i));
    }
    painter.restore();
}

void WorkoutViewer::printWorkoutItem(QPainter& painter, QStandardItem* parent, int row, double& y,
                                     QList<QRectF>& columns, double lineHeight, int printChildren)
{
    if (!parent || columns.size() < kColumns)
        return;
    // A workout that has splits gets a rule above it across all the columns, to set it apart from
    // the rows before it.
    QStandardItem* first = parent->child(row, 0);
    if (first && first->hasChildren()) {
        const int lineY = static_cast<int>(std::trunc(y - lineHeight + 4.0));
        painter.drawLine(static_cast<int>(std::trunc(columns.at(0).x())), lineY,
                         static_cast<int>(std::trunc(columns.at(kColumns - 1).right())), lineY);
    }
    const QPoint baseline(0, static_cast<int>(std::trunc(y)));
    for (int column = 0; column < kColumns; ++column) {
        QStandardItem* item = parent->child(row, column);
        if (!item)
            continue;
        const QPoint at(static_cast<int>(std::trunc(columns.at(column).x())), baseline.y());
        // The check columns print their letter only when ticked. An unticked or missing state
        // prints nothing in that column.
        if (column >= 2 && column <= 4) {
            const QVariant state = item->data(Qt::CheckStateRole);
            if (state.isValid() && state.toInt() == Qt::Checked) {
                static const char* marks[] = {QT_TR_NOOP("S"), QT_TR_NOOP("D"), QT_TR_NOOP("LWT")};
                painter.drawText(at, tr(marks[column - 2]));
            }
            continue;
        }
        const QString text = item->data(Qt::DisplayRole).toString();
        if (!text.isEmpty())
            painter.drawText(at, text);
    }
    // y moves down one line per row drawn, and the caller's y follows through the reference.
    y += lineHeight;
    // The print walk always passes 0 and draws splits itself. A non-zero value makes this method
    // draw the first cell's children as well.
    if (printChildren != 0 && first && first->hasChildren()) {
        for (int child = 0; child < first->rowCount(); ++child)
            printWorkoutItem(painter, first, child, y, columns, lineHeight, 0);
    }
}
