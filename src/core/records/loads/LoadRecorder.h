#pragma once

#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

#include "core/records/engine/StoreEngine.h"
#include "core/records/loads/LoadRecords.h"

// Writes each load's row on a thread of its own, so that a slow disk or a distant library never
// holds up the window or the next load. A row that cannot be written is not retried: Failed
// reports it (on the recorder's thread) and the loads go on.
class LoadRecorder : public QObject {
  Q_OBJECT
 public:
  // The engine is one without a pool: the rows are written on connections of the recorder's own.
  explicit LoadRecorder(std::unique_ptr<StoreEngine> engine, QObject* parent = nullptr);
  // Writes what is still queued first.
  ~LoadRecorder() override;

  // Queues the row; returns at once.
  void Record(const load_records::LoadRecord& record);
  // Waits until every row queued so far has been written or has failed.
  void Flush();

 signals:
  // A row could not be written: the message names the database and why.
  void Failed(const QString& message);

 private:
  std::unique_ptr<StoreEngine> engine_;
  QThread thread_;
  std::unique_ptr<QObject> worker_;  // lives on thread_: the rows are written in its events
};
