#pragma once

#include <QList>

#include "core/records/database/CommandRecord.h"

// The records the tests store and look for. In rowid order C, A, B: a station shows C first, its
// list reads A, B, C. A holds instructions of two lines, B empty fields.
namespace records_test {

inline const CommandRecord kC{"C", "*RST", "CONF:VOLT", "Connect the probe"};
inline const CommandRecord kA{"A", "VOLT 5", "OUTP ON", "Check the fuse\r\nthen the load"};
inline const CommandRecord kB{"B", "FREQ 1k", "", ""};
inline const QList<CommandRecord> kRecords{kC, kA, kB};

}  // namespace records_test
