#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdint>
#include <vector>

#include "core/bus/BoardKind.h"
#include "core/bus/GpibDriver.h"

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
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                std::vector<std::int16_t>& found, int limit) override;
  void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
               int termination) override;
  void DevClear(std::int16_t board, std::int16_t address) override;
  void ReadStatusByte(std::int16_t board, std::int16_t address, std::int16_t& status_byte) override;
  void ibonl(int unit, int value) override;
  GpibStatus Status() const override { return status_; }
  QString SetupFailure() const override { return setup_failure; }

  // Statuses for the next calls, in order; without one a call succeeds.
  QList<GpibStatus> next_statuses;
  QList<Call> calls;
  int setup_marks = 0;
  QString setup_failure;  // the note on why calls fail

 private:
  void Answer();
  GpibStatus status_;
};

// The board kinds of a station whose boards that the table does not list all go to one driver
// that the test owns (in place of linux-gpib), beside the station's other kinds.
BoardKinds EveryUnlistedBoardOn(GpibDriver& driver);
