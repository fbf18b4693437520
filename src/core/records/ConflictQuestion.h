#pragma once

#include "core/records/StoreConflict.h"

class Dialogs;

// Asks the technician which version of a record changed elsewhere to keep, showing both. The
// default answer stores nothing, so that neither version is lost by a hasty Enter.
class ConflictQuestion : public ConflictResolver {
 public:
  explicit ConflictQuestion(Dialogs& dialogs) : dialogs_(dialogs) {}
  ConflictAnswer Resolve(const StoreConflict& conflict) override;

  static QString Text(const StoreConflict& conflict);
  static constexpr const char* kTitle = "Test Changed at Another Station";

 private:
  Dialogs& dialogs_;
};
