#pragma once

#include <QString>

// Opens a link that a rich-text label offers (its linkActivated) in the desktop's browser or mail
// program, but only for the schemes a person expects there: http, https and mailto. The labels
// show text from the online logbook, so a link of any other kind (file, a program's own scheme)
// is refused and never opened.
class LinkOpener
{
public:
    // True when the link has an allowed scheme and was handed to the desktop.
    static bool open(const QString& link);
    static bool isAllowed(const QString& link);
};
