#include "support/RunningStation.h"

#include <QTest>

void RecordingGpibBoard::Answer() {
  status_ = next_statuses.isEmpty() ? GpibStatus{} : next_statuses.takeFirst();
}

void RecordingGpibBoard::SendIFC(std::int16_t board) {
  calls.append({QStringLiteral("SendIFC"), board, 0, {}, 0});
  Answer();
}

void RecordingGpibBoard::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                              int end_mode) {
  calls.append({QStringLiteral("Send"), board, address, bytes, end_mode});
  Answer();
}

void RecordingGpibBoard::ibonl(int unit, int value) {
  calls.append({QStringLiteral("ibonl"), unit, value, {}, 0});
  Answer();
}

RunningStation::RunningStation() : station_(dialogs, board) {}

RunningStation::RunningStation(GpibDriver& driver) : station_(dialogs, driver) {}

RunningStation::~RunningStation() = default;

bool RunningStation::Start() {
  station_.Show();
  return QTest::qWaitForWindowActive(&window()) &&
         QTest::qWaitFor([this] { return window().ChkProgStarted->isChecked(); });
}
