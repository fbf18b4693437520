#include "help/HelpCommands.h"

#include "station/QuarvilTest.h"

HelpCommands::HelpCommands(QuarvilTest& window) : QObject(&window), window_(window) {}
