#pragma once

#include "kelm5bundleinfo.h"

#include <QDate>
#include <QString>
#include <QStringList>

class KelmFirmware;

// One firmware version of one monitor model: a web record (from the published firmware
// list) or a local record (from an archive in the firmware folder). A plain record; copies
// share the six file objects and the bundle's image records.
struct Kelm_FILE_VERSION
{
    // Publication status codes (`status`).
    enum Status
    {
        StatusOther = 0,
        StatusPublic = 1,
        StatusBeta = 2,
        StatusInternal = 3,
        StatusDeveloper = 4,
        StatusDowngrade = 5
    };
    // Release channels of a local archive (`channel`).
    enum Channel
    {
        ChannelInternal = 0,
        ChannelDeveloper = 1,
        ChannelRelease = 2,
        ChannelBeta = 3,
        ChannelOptional = 4
    };

    float version = 0; // major.minor, e.g. 32.015
    float major_version = 0;
    float minor_version = 0;
    float loader_version = 0;
    QString monitor; // firmware device name
    QString name;    // web: bare archive file name; local: full path of the archive
    QString path;    // location on the server (web records)
    QDate uploaded;  // invalid when unknown
    QStringList languages;
    int status = StatusOther;
    bool default_ = false; // the file is the default download of its version ("default")
    bool beta = false;     // always: minor number not 0
    bool optional = false;
    int channel = 0;
    QString machine;
    QString short_description;
    QString description;
    QString known_issues;
    QString new_features;
    QString bug_fixes;
    QString internal_notes;
    KelmFirmware* loader_file = nullptr;
    KelmFirmware* loader_app_file = nullptr;
    KelmFirmware* app_file = nullptr;
    KelmFirmware* font_file = nullptr;
    KelmFirmware* screen_file = nullptr;
    KelmFirmware* bundle_file = nullptr;
    Kelm5_BUNDLE_INFO bundle_info;
};
