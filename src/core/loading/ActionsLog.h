#pragma once

#include <QString>
#include <QTime>

// The lines Load Test writes at the top of the actions log.

// "Input: Interface N ", the test ID, one blank and the time of day in the long time format.
QString HeaderLine(int slot_number, const QString& test_id, const QTime& time);

// Nine blanks and the command line as it stands.
QString CommandLogLine(const QString& command);
