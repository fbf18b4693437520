#pragma once

#include <QString>

#include "core/records/database/CommandRecord.h"

// A record changed by another station (or another program) after this station showed it, while
// the technician had typed changes into it: the two versions to choose between.
struct StoreConflict {
  CommandRecord yours;   // the texts the fields show now
  CommandRecord stored;  // the record as the database holds it now
};

enum class ConflictAnswer {
  KeepYours,    // store the texts of the fields over the stored record
  TakeStored,   // show the stored record; the typed texts are given up
  StoreNothing  // store nothing now: the typed texts stay in the fields, the operation stops
};

// Asks which version wins. The view asks again if the record changes once more meanwhile.
class ConflictResolver {
 public:
  virtual ~ConflictResolver() = default;
  virtual ConflictAnswer Resolve(const StoreConflict& conflict) = 0;
};
