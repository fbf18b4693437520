#pragma once

#include "core/records/RecordDecider.h"

class Dialogs;

// The record commands' questions and reports as the station's message boxes, in the station's
// own words. A question that gives something up either way (a test changed at another station)
// defaults to storing nothing, so that neither version is lost by a hasty Enter.
class RecordBoxes : public RecordDecider {
 public:
  explicit RecordBoxes(Dialogs& dialogs) : dialogs_(dialogs) {}

  std::optional<QString> IdToAddOrFind() override;
  bool AddNewTest(const QString& id) override;
  bool DeleteShownTest(const QString& id) override;
  bool AddRemovedTestAgain(const RecordView::DroppedEdits& dropped) override;
  ConflictAnswer Resolve(const StoreConflict& conflict) override;

  void CommandFailed(const QString& command, const QString& failure) override;
  void EditsNotStored(const RecordView::DroppedEdits& dropped) override;
  void IdTooLong(const QString& id, int limit) override;
  void NothingToDelete(const QString& id) override;

  static constexpr const char* kConflictTitle = "Test Changed at Another Station";

 private:
  Dialogs& dialogs_;
};
