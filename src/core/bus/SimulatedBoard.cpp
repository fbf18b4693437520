#include "core/bus/SimulatedBoard.h"

#include <QRegularExpression>
#include <QStringList>
#include <utility>

namespace {

const QString kAbsentKey = QStringLiteral("absent=");
const QString kInstrumentsKey = QStringLiteral("instruments=");

std::int16_t Bits(std::uint16_t bits) { return static_cast<std::int16_t>(bits); }
std::int16_t Count(qsizetype count) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(count));
}

Fault AddressProblem(const QString& key, const QString& item) {
  const QString role = key == kAbsentKey ? QStringLiteral("absent") : QStringLiteral("instrument");
  return Fault(QStringLiteral("the %1 address \"%2\" is not a primary address from 0 to %3")
                   .arg(role, item)
                   .arg(SimulatedBoard::kHighestAddress));
}

// One "key=A,B,..." argument's addresses.
Result<QList<int>> ParseList(const QString& key, const QString& list) {
  if (list.isEmpty()) return Fault(QStringLiteral("\"%1\" lists no primary address").arg(key));
  QList<int> addresses;
  for (const QString& item : list.split(QLatin1Char(','))) {
    bool numeric = !item.isEmpty();
    for (const QChar c : item) numeric = numeric && c >= u'0' && c <= u'9';
    const int address = numeric && item.size() <= 2 ? item.toInt() : -1;
    if (address < 0 || address > SimulatedBoard::kHighestAddress) return AddressProblem(key, item);
    addresses.append(address);
  }
  return addresses;
}

Result<SimulatedInstruments> ParseArguments(const QString& args) {
  SimulatedInstruments instruments;
  if (args.isEmpty()) return instruments;
  const QStringList words = args.split(QRegularExpression(QStringLiteral("\\s+")));
  QString key_given;
  for (const QString& word : words) {
    const QString key = word.startsWith(kAbsentKey)        ? kAbsentKey
                        : word.startsWith(kInstrumentsKey) ? kInstrumentsKey
                                                           : QString();
    if (key.isEmpty()) {
      return Fault(QStringLiteral("\"simulated\" takes \"absent=\" or \"instruments=\" "
                                  "followed by primary addresses separated by commas, not \"%1\"")
                       .arg(args));
    }
    if (!key_given.isEmpty()) {
      return Fault(
          key == key_given
              ? QStringLiteral("\"%1\" is given twice; list every address after one").arg(key)
              : QStringLiteral(
                    "\"absent=\" and \"instruments=\" cannot both be given: \"absent=\" puts "
                    "an instrument at every address but those, \"instruments=\" only at those"));
    }
    key_given = key;
    instruments.listed_only = key == kInstrumentsKey;
    ASSIGN_OR_RETURN(instruments.addresses, ParseList(key, word.mid(key.size())));
  }
  return instruments;
}

// An instrument's answer to one message, or nothing: it answers two queries and takes every
// other line silently.
QByteArray AnswerTo(const QByteArray& message, int board, int address) {
  const QByteArray query = message.trimmed().toUpper();
  if (query == "*IDN?") {
    return QStringLiteral("Quarvel,Simulated instrument,%1-%2,1.0\n")
        .arg(board)
        .arg(address)
        .toLatin1();
  }
  if (query == "SYST:ERR?" || query == "SYSTEM:ERROR?")
    return QByteArrayLiteral("+0,\"No error\"\n");
  return {};
}

}  // namespace

SimulatedBoard::SimulatedBoard(SimulatedInstruments instruments)
    : instruments_(std::move(instruments)) {}

bool SimulatedBoard::HasInstrument(int address) const {
  if (address < 0 || address > kHighestAddress) return false;
  return instruments_.addresses.contains(address) == instruments_.listed_only;
}

void SimulatedBoard::NoListener() { status_ = {Bits(GpibStatus::kErr | kCmpl | kCic), kEnol, 0}; }

void SimulatedBoard::TimedOut() {
  status_ = {Bits(GpibStatus::kErr | kTimo | kCmpl | kCic), kEabo, 0};
}

void SimulatedBoard::SendIFC(std::int16_t) { status_ = {Bits(kCmpl | kCic), 0, 0}; }

void SimulatedBoard::Send(std::int16_t board, std::int16_t address, const QByteArray& bytes,
                          int end_mode) {
  // As linux-gpib refuses a primary address outside 0 to 30, rather than sending to nobody.
  if (address < 0 || address > kHighestAddress) {
    status_ = {Bits(GpibStatus::kErr | kCmpl | kCic), kEarg, 0};
    return;
  }
  if (!HasInstrument(address)) {
    NoListener();
    return;
  }
  const QByteArray answer = AnswerTo(bytes, board, address);
  // A query's answer replaces one left unread, as an instrument's output queue is cleared by a
  // new query.
  if (!answer.isEmpty()) answers_[static_cast<std::size_t>(address)] = answer;
  const qsizetype newline = end_mode == kNLend ? 1 : 0;
  status_ = {Bits(kCmpl | kCic | kTacs), 0, Count(bytes.size() + newline)};
}

void SimulatedBoard::FindLstn(std::int16_t, const std::vector<std::int16_t>& addresses,
                              std::vector<std::int16_t>& found, int limit) {
  found.clear();
  for (const std::int16_t address : addresses) {
    if (static_cast<int>(found.size()) >= limit) break;
    if (HasInstrument(address)) found.push_back(address);
  }
  status_ = {Bits(kCmpl | kCic), 0, Count(static_cast<qsizetype>(found.size()))};
}

void SimulatedBoard::Receive(std::int16_t, std::int16_t address, QByteArray& bytes, int max_bytes,
                             int) {
  bytes.clear();
  if (!HasInstrument(address) || answers_[static_cast<std::size_t>(address)].isEmpty()) {
    TimedOut();
    return;
  }
  QByteArray& answer = answers_[static_cast<std::size_t>(address)];
  bytes = answer.left(max_bytes);
  answer.remove(0, bytes.size());
  // END comes with the answer's last byte; a read cut short by its byte limit has not seen it.
  const std::uint16_t end = answer.isEmpty() ? kEnd : 0;
  status_ = {Bits(kCmpl | kCic | kLacs | end), 0, Count(bytes.size())};
}

void SimulatedBoard::DevClear(std::int16_t, std::int16_t address) {
  if (!HasInstrument(address)) {
    NoListener();
    return;
  }
  answers_[static_cast<std::size_t>(address)].clear();
  status_ = {Bits(kCmpl | kCic), 0, 0};
}

void SimulatedBoard::ReadStatusByte(std::int16_t, std::int16_t address, std::int16_t& status_byte) {
  status_byte = 0;
  // With no instrument, nobody sends the status byte: the poll times out.
  if (!HasInstrument(address)) {
    TimedOut();
    return;
  }
  if (!answers_[static_cast<std::size_t>(address)].isEmpty()) status_byte = kMav;
  status_ = {Bits(kCmpl | kCic), 0, 1};
}

void SimulatedBoard::ibonl(int, int) { status_ = {Bits(kCmpl), 0, 0}; }

BoardKind SimulatedBoardKind() {
  BoardKind kind;
  kind.name = QStringLiteral("simulated");
  kind.read = [](const QString& args) -> Result<BoardSetup> {
    ASSIGN_OR_RETURN(SimulatedInstruments instruments, ParseArguments(args));
    return BoardSetup{[instruments](int) -> std::unique_ptr<GpibDriver> {
                        return std::make_unique<SimulatedBoard>(instruments);
                      },
                      QString()};
  };
  return kind;
}
