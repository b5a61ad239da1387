/*
 * Creates the application object and returns zero without running an event loop.
 */
#include "app/UAplicacao.h"

#include <QApplication>

int ExecutaPrograma(int argc, char* argv[])
{
    QApplication app(argc, argv);
    return 0;
}
