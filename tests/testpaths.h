#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>

#include <cstdio>
#include <cstdlib>

// Where a test finds its scripts and data. The source and build trees come from the environment
// that tests/run-isolated.sh sets, and a test's own folder is compiled in relative to the source
// tree, so a test's object file does not depend on where the tree was checked out: the compiler
// cache that one clone fills serves the next.
namespace ZurevidTest {

inline QString directoryFromEnvironment(const char* name)
{
    const QByteArray dir = qgetenv(name);
    if (dir.isEmpty()) {
        std::fprintf(stderr, "%s is not set: run the tests through ctest (tests/run-isolated.sh)\n", name);
        std::abort();
    }
    return QString::fromLocal8Bit(dir);
}

inline QString sourceDir()
{
    return directoryFromEnvironment("ZUREVID_SOURCE_DIR");
}

// A path in the build tree: relative starts with '/', as in "/Resources/Translations".
inline QString binaryPath(const char* relative)
{
    return directoryFromEnvironment("ZUREVID_BINARY_DIR") + QLatin1String(relative);
}

// A path in the source tree: relative starts with '/', as in "/tests/model/make_fixtures.py".
inline QString sourcePath(const char* relative)
{
    return sourceDir() + QLatin1String(relative);
}

#ifdef ZUREVID_TEST_DATA_SUBDIR
// A path in the test's own source folder: relative starts with '/', as in "/data/x.bin".
inline QString dataPath(const char* relative)
{
    return sourceDir() + QLatin1String("/" ZUREVID_TEST_DATA_SUBDIR) + QLatin1String(relative);
}
#endif

} // namespace ZurevidTest
