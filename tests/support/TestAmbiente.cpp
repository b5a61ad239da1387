#include "support/TestAmbiente.h"

#include <QDir>

QString PastaTeste()
{
    const QString home = qEnvironmentVariable("ZELVO_TEST_HOME");
    return home.isEmpty() ? QDir::tempPath() : home;
}
