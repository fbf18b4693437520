#include "core/bus/SimulatedBoard.h"

#include <QStringList>
#include <optional>
#include <utility>

namespace {

constexpr int kHighestAddress = 30;
const QString kAbsentKey = QStringLiteral("absent=");

std::int16_t Bits(std::uint16_t bits) { return static_cast<std::int16_t>(bits); }

struct AbsentList {
  QList<int> addresses;
  QString problem;
};

AbsentList ParseArguments(const QString& args) {
  AbsentList list;
  if (args.isEmpty()) return list;
  if (!args.startsWith(kAbsentKey) || args.contains(QLatin1Char(' ')) ||
      args.contains(QLatin1Char('\t'))) {
    list.problem = QStringLiteral(
                       "\"simulated\" takes only \"absent=\" followed by primary "
                       "addresses separated by commas, not \"%1\"")
                       .arg(args);
    return list;
  }
  const QString addresses = args.mid(kAbsentKey.size());
  if (addresses.isEmpty()) {
    list.problem = QStringLiteral("\"absent=\" lists no primary address");
    return list;
  }
  for (const QString& item : addresses.split(QLatin1Char(','))) {
    bool numeric = !item.isEmpty();
    for (const QChar c : item) numeric = numeric && c >= u'0' && c <= u'9';
    const int address = numeric && item.size() <= 2 ? item.toInt() : -1;
    if (address < 0 || address > kHighestAddress) {
      list.problem = QStringLiteral(
                         "the absent address \"%1\" is not a primary address from 0 "
                         "to %2")
                         .arg(item)
                         .arg(kHighestAddress);
      return list;
    }
    list.addresses.append(address);
  }
  return list;
}

}  // namespace

SimulatedBoard::SimulatedBoard(QList<int> absent_addresses)
    : absent_(std::move(absent_addresses)) {}

void SimulatedBoard::SendIFC(std::int16_t) { status_ = {Bits(kCmpl | kCic), 0, 0}; }

void SimulatedBoard::Send(std::int16_t, std::int16_t address, const QByteArray& bytes,
                          int end_mode) {
  // As linux-gpib refuses a primary address outside 0 to 30, rather than sending to nobody.
  if (address < 0 || address > kHighestAddress) {
    status_ = {Bits(GpibStatus::kErr | kCmpl | kCic), kEarg, 0};
    return;
  }
  if (absent_.contains(address)) {
    status_ = {Bits(GpibStatus::kErr | kCmpl | kCic), kEnol, 0};
    return;
  }
  const qsizetype newline = end_mode == kNLend ? 1 : 0;
  status_ = {Bits(kCmpl | kCic | kTacs), 0,
             static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes.size() + newline))};
}

void SimulatedBoard::ibonl(int, int) { status_ = {Bits(kCmpl), 0, 0}; }

BoardKind SimulatedBoardKind() {
  BoardKind kind;
  kind.name = QStringLiteral("simulated");
  kind.check = [](const QString& args) { return ParseArguments(args).problem; };
  kind.make = [](int, const QString& args) -> std::unique_ptr<GpibDriver> {
    return std::make_unique<SimulatedBoard>(ParseArguments(args).addresses);
  };
  kind.slot_note = [](const QString&) { return QString(); };
  return kind;
}
