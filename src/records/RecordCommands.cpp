#include "records/RecordCommands.h"

#include "station/QuarvilTest.h"

RecordCommands::RecordCommands(QuarvilTest& window) : QObject(&window), window_(window) {}
