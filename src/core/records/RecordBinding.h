#pragma once

#include <QString>
#include <map>
#include <optional>

#include "core/records/database/CommandRecord.h"

// What a record view needs of the fields bound to it: they show its current record, and report
// the texts changed since they last showed one, which belong to that record.
class RecordBinding {
 public:
  virtual ~RecordBinding() = default;

  // Shows a record; nothing shows empty texts.
  virtual void Show(const std::optional<CommandRecord>& record) = 0;

  // The fields whose texts changed since the last Show, by field name.
  virtual std::map<QString, QString> ChangedFields() const = 0;

  // All four texts as the fields show them now.
  virtual CommandRecord Texts() const = 0;

  // The texts shown now have reached the database: they no longer count as changed.
  virtual void MarkStored() = 0;
};
