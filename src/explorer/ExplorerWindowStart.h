#pragma once

#include <QString>

// Opens the Bus Explorer window on a station folder and runs it until it is closed: the station's
// board table, its drivers with the trace and the board locks on a bus worker of the window's
// own. A folder or board table the station would refuse is shown in a box and on stderr, and
// ends the program with status 2, as the command line does. Needs a QApplication.
int OpenBusExplorer(const QString& folder);
