// Runs the program entry with a recording window and prints the window's calls on stdout.
#include "vxutilitymainwindow.h"

#include <cstdio>

int zurevidEntry(int argc, char** argv);

int main(int argc, char** argv)
{
    const int code = zurevidEntry(argc, argv);
    for (const QString& call : windowCalls())
        std::printf("%s\n", call.toUtf8().constData());
    std::printf("exit\t%d\n", code);
    return code;
}
