#pragma once

#include <QString>

#include "core/bus/GpibStatus.h"

class Dialogs;
class GpibDriver;

// The decoding of a failed driver call for the operator. Each non-empty part begins with its own
// CR LF, so that the parts simply follow the caller's one-line description.

// CR LF, "ibsta = &H", the status word in hexadecimal, then " <", the name of every set status bit
// that has one, each after a blank, and ">".
QString FormatIbsta(const GpibStatus& status);

// CR LF and the line naming the error code, or empty for a code that has no name.
QString FormatIberr(const GpibStatus& status);

// CR LF, "ibcnt = 0x" and the count in hexadecimal.
QString FormatIbcnt(const GpibStatus& status);

// The whole message: the caller's text, then the three parts; no line break at its end.
QString GpibErrorMessage(const QString& text, const GpibStatus& status);

// Shows the message for the driver's last status in an "Error" box, waits for the operator, then
// takes the board of the failed call offline (never another board: on a table of several kinds,
// unit 0 may be another kind altogether). The status that ibonl leaves is not looked at.
void ReportGpibError(const QString& text, int board, GpibDriver& driver, Dialogs& dialogs);
