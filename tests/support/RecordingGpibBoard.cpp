#include "support/RecordingGpibBoard.h"

#include <memory>

#include "core/bus/StandardBoardKinds.h"

namespace {

// Hands every call to a driver that the test owns and looks at after the loads.
class SharedDriver : public GpibDriver {
 public:
  explicit SharedDriver(GpibDriver& driver) : driver_(driver) {}
  void MarkSetupNotDone() override { driver_.MarkSetupNotDone(); }
  void SendIFC(std::int16_t board) override { driver_.SendIFC(board); }
  void Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
            int end_mode) override {
    driver_.Send(board, address, bytes, end_mode);
  }
  void FindLstn(std::int16_t board, const std::vector<std::int16_t>& addresses,
                std::vector<std::int16_t>& found, int limit) override {
    driver_.FindLstn(board, addresses, found, limit);
  }
  void Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int max_bytes,
               int termination) override {
    driver_.Receive(board, address, bytes, max_bytes, termination);
  }
  void DevClear(std::int16_t board, std::int16_t address) override {
    driver_.DevClear(board, address);
  }
  void ReadStatusByte(std::int16_t board, std::int16_t address,
                      std::int16_t& status_byte) override {
    driver_.ReadStatusByte(board, address, status_byte);
  }
  void ibonl(int unit, int value) override { driver_.ibonl(unit, value); }
  GpibStatus Status() const override { return driver_.Status(); }
  QString SetupFailure() const override { return driver_.SetupFailure(); }

 private:
  GpibDriver& driver_;
};

}  // namespace

BoardKinds EveryUnlistedBoardOn(GpibDriver& driver) {
  BoardKinds kinds = StandardBoardKinds();
  for (BoardKind& kind : kinds) {
    if (kind.name != QLatin1String("linux-gpib")) continue;
    kind.read = [&driver](const QString&) -> Result<BoardSetup> {
      return BoardSetup{[&driver](int) -> std::unique_ptr<GpibDriver> {
                          return std::make_unique<SharedDriver>(driver);
                        },
                        QString()};
    };
  }
  return kinds;
}

void RecordingGpibBoard::Answer() {
  status_ = next_statuses.isEmpty() ? GpibStatus{} : next_statuses.takeFirst();
}

void RecordingGpibBoard::SendIFC(std::int16_t board) {
  calls.append({QStringLiteral("SendIFC"), board, 0, {}, 0});
  Answer();
}

void RecordingGpibBoard::FindLstn(std::int16_t board, const std::vector<std::int16_t>&,
                                  std::vector<std::int16_t>& found, int) {
  calls.append({QStringLiteral("FindLstn"), board, 0, {}, 0});
  found.clear();
  Answer();
}

void RecordingGpibBoard::Receive(std::int16_t board, std::int16_t address, QByteArray& bytes, int,
                                 int) {
  calls.append({QStringLiteral("Receive"), board, address, {}, 0});
  bytes.clear();
  Answer();
}

void RecordingGpibBoard::DevClear(std::int16_t board, std::int16_t address) {
  calls.append({QStringLiteral("DevClear"), board, address, {}, 0});
  Answer();
}

void RecordingGpibBoard::ReadStatusByte(std::int16_t board, std::int16_t address,
                                        std::int16_t& status_byte) {
  calls.append({QStringLiteral("ReadStatusByte"), board, address, {}, 0});
  status_byte = 0;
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
