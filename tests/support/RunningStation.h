#pragma once

#include "app/Station.h"
#include "core/bus/GpibDriver.h"
#include "ui/station/QuarvilTest.h"
#include "support/ScriptedDialogs.h"

#include <QList>

// A GPIB board cannot run here: this one records the calls it gets and answers with the statuses
// a test scripts.
class RecordingGpibBoard : public GpibDriver {
 public:
  struct Call {
    QString name;
    int board = 0;
    int address = 0;
    QByteArray bytes;
    int end_mode = 0;
  };

  void MarkSetupNotDone() override { ++setup_marks; }
  void SendIFC(std::int16_t board) override;
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return {}; }

  // Statuses for the next calls, in order; without one a call succeeds.
  QList<GpibStatus> next_statuses;
  QList<Call> calls;
  int setup_marks = 0;

 private:
  void Answer();
  GpibStatus status_;
};

// The whole station on a temporary station directory, shown offscreen and started: with the
// recording board, or with a driver the test gives (the real linux-gpib driver).
class RunningStation {
 public:
  RunningStation();
  explicit RunningStation(GpibDriver& driver);
  ~RunningStation();

  // Shows the window and waits until its first activation has run the start-up.
  bool Start();
  QuarvilTest& window() { return station_.Window(); }

  ScriptedDialogs dialogs;
  RecordingGpibBoard board;

 private:
  Station station_;
};
