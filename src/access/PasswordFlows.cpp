#include "access/PasswordFlows.h"

#include "station/QuarvilTest.h"

PasswordFlows::PasswordFlows(QuarvilTest& window) : QObject(&window), window_(window) {}
