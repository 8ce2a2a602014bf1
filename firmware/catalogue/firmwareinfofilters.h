#pragma once

// Filters of the firmware web records, passed by value.

// By release channel: 0 every record, 1 releases (beta false), 2 betas; any other value keeps none.
enum FirmwareInfoBetaFilterEnum
{
    FirmwareInfoAllVersions = 0,
    FirmwareInfoReleaseVersions = 1,
    FirmwareInfoBetaVersions = 2
};

// By publication status: 0 every record, 1 public, beta and downgrade, 2 developer, 3 internal;
// any other value keeps none.
enum FirmwareInfoUserFilterEnum
{
    FirmwareInfoAllUsers = 0,
    FirmwareInfoPublicUsers = 1,
    FirmwareInfoDeveloperUsers = 2,
    FirmwareInfoInternalUsers = 3
};
