#pragma once

#include <QString>
#include <optional>

#include "core/records/RecordView.h"
#include "core/records/StoreConflict.h"

// What the record commands need from the person at the station: the answers to their questions,
// and an ear for what went wrong. A command asks at the point where its answer decides the next
// step, and goes on from the answer. The station's window answers with message boxes
// (RecordBoxes); a front end that takes requests answers from what the request says; one that
// only reads drives no command and needs none.
class RecordDecider : public ConflictResolver {
 public:
  // The test ID to add or find; nothing when none was given.
  virtual std::optional<QString> IdToAddOrFind() = 0;
  // Whether to add a test with this ID, which the test database does not hold.
  virtual bool AddNewTest(const QString& id) = 0;
  // Whether to delete the shown test.
  virtual bool DeleteShownTest(const QString& id) = 0;
  // Typed changes to a test that another program removed: whether to add the test again, holding
  // the texts typed into it. The answer also acknowledges that the changes were not stored.
  virtual bool AddRemovedTestAgain(const RecordView::DroppedEdits& dropped) = 0;

  // The reports; each ends the step that made it.
  // A command failed on the test database; the typed texts stay in the fields.
  virtual void CommandFailed(const QString& command, const QString& failure) = 0;
  // Typed changes that could not be stored, where there is nothing to offer back.
  virtual void EditsNotStored(const RecordView::DroppedEdits& dropped) = 0;
  // A test ID longer than the station adds (limit characters): nothing was added.
  virtual void IdTooLong(const QString& id, int limit) = 0;
  // The test to delete was removed by another program meanwhile: nothing was deleted.
  virtual void NothingToDelete(const QString& id) = 0;
};
