// The checks the results workflows run on a card image or a logbook image after reading it, and
// the questions that explain why a repaired image should be written back.

#include "apppaths.h"
#include "kelmdevice.h"
#include "prompt.h"
#include "vxutilitymainwindow.h"

namespace {

// Null gives false. Otherwise the device type must be one of the five listed values, and the
// firmware must be 320.7 or later: a major above 320, or 320 with minor of at least 7. For
// example, 320.6 gives false and 321.0 gives true.
bool isBikeWithFineTotals(const KelmDevice* d)
{
    if (!d)
        return false;
    const UINT8_T t = d->deviceType;
    const bool bike = t == 11 || t == 14 || t == 17 || t == 20 || t == 23;
    return bike && (d->firmwareMajor > 320 || (d->firmwareMajor == 320 && d->firmwareMinor >= 7));
}

} // namespace

// The card info is checked first; an invalid one is warned about with no parent window and nothing
// is expanded.
bool VxUtilityMainWindow::validateAndFixKelm3Data(QuilletBinary& image)
{
    if (!image.isKelm3CardInfoValid()) {
        Prompt::warning(nullptr, AppPaths::programTitle(), tr("Not a valid Quillet file"));
        return false;
    }
    if (image.expandKelm3Data())
        return true;
    Prompt::warning(this, AppPaths::programTitle(), tr("Unable to repair or validate quillet data"));
    return false;
}

bool VxUtilityMainWindow::validateAndFixKelm5Data(LogBookBinary& image)
{
    const bool fromMonitor = transferSource == TransferSourceKelm5;
    // The divisor is 100 only for a Kelm5 read whose current device passes the check above;
    // flash-drive reads always use 10.
    image.totalsDivisor = fromMonitor && isBikeWithFineTotals(currentDevice) ? 100 : 10;
    const bool ok = image.expandKelm5Data(fromMonitor);
    if (!ok)
        Prompt::warning(this, AppPaths::programTitle(), tr("Unable to repair or validate log data"));
    return ok;
}

// One line is added for each reason that holds; the closing question is always added, even when no
// reason line was.
QString VxUtilityMainWindow::getQuilletRewritePrompt()
{
    const QuilletBinary& image = quilletImage;
    QString text = tr("<html><body>The Quillet should be rewritten because:<br>");
    if (image.cardHasErrors())
        text += tr("  There are errors on the card.<br>");
    if (image.deletedWorkoutCount != 0)
        text += tr("  The Quillet can be optimized by removing deleted workouts.<br>");
    if (image.workoutsOutOfOrder)
        text += tr("  There are workouts out of date order.<br>");
    if (image.invalidWorkoutDates)
        text += tr("  There are workouts with invalid dates.<br>");
    text += tr("<br>Do you want to rewrite the card?  Your data will not be deleted.<br>");
    return text + QStringLiteral("</body></html>");
}

QString VxUtilityMainWindow::getLogBookRewritePrompt()
{
    const LogBookBinary& image = usbLogBookImage;
    QString text = tr("<html><body>The Logbook should be rewritten because:<br>");
    if (image.cardHasErrors())
        text += tr("  There are errors in the Logbook.<br>");
    if (image.deletedWorkoutCount != 0)
        text += tr("  The Logbook can be optimized by removing deleted workouts.<br>");
    if (image.workoutsOutOfOrder)
        text += tr("  There are workouts out of date order.<br>");
    if (image.invalidWorkoutDates)
        text += tr("  There are workouts with invalid dates.<br>");
    text += tr("<br>Do you want to rewrite the LogBook?  Your data will not be deleted.<br>");
    return text + QStringLiteral("</body></html>");
}

// An uploadable error means exactly the card image reporting errors.
bool VxUtilityMainWindow::uploadableError(QuilletBinary& image)
{
    return image.cardHasErrors();
}
