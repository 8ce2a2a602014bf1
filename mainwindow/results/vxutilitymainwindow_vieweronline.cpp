// The data viewer page's online-logbook buttons: the viewer uploads and opens the logbook's site.

#include "vxutilitymainwindow.h"

#include "workoutviewer.h"

void VxUtilityMainWindow::on_pushButtonDataViewUploadResults_clicked()
{
    if (workoutViewer)
        workoutViewer->onUploadWorkouts();
}

void VxUtilityMainWindow::on_pushButtonOnlineLog_clicked()
{
    if (workoutViewer)
        workoutViewer->onOnlineLog();
}
