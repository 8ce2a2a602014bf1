#pragma once

#include <QString>

class O0AbstractStore;

// What the online logbook client reports after a failed sign-in: the network error code that
// the failed token request left under "error" in the token store, and its text for the user.
struct SignInFailure
{
    int code = 0;
    QString text;

    // 3 "Unable to Connect to Host"; 302 "Unable to log in.  Please try again."; 204 "Invalid
    // Username or Password - Username: <user>"; any other code "Error in Logbook Server
    // message response". Texts are translated in the context of the online logbook client.
    static SignInFailure fromCode(int code, const QString& user);
    // From the code stored under "error" (0 when there is none).
    static SignInFailure fromStore(O0AbstractStore* store, const QString& user);
};
