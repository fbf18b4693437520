/*
 * Mimics a ++ command adapter running Prologix or AR488 firmware and logs what it would do on the
 * bus into events_. Take splits incoming bytes into lines at CR or LF, with ESC making the next
 * byte literal. Line sends each line either to Command (two unescaped '+' first) or to Data. Data
 * may queue an *IDN? reply per address in answers_, which ++read later takes. The constructor
 * calls PowerUp, which sets the defaults.
 */
#include "PlusPlusStandIn.h"

#include <QList>
#include <utility>

namespace {

constexpr char kEsc = 0x1B;

}  // namespace

PlusPlusStandIn::PlusPlusStandIn(Firmware firmware, QList<int> instruments)
    : firmware_(firmware), instruments_(std::move(instruments)) {
  PowerUp();
}

void PlusPlusStandIn::PowerUp() {
  line_.clear();
  escape_next_ = false;
  mode_ = 0;
  auto_read_ = 1;
  eoi_ = 0;
  eos_ = 0;
  address_ = 9;
  // A Prologix saves settings as they change after every power-up; an AR488 only when told.
  saving_ = firmware_ == Firmware::kPrologix;
}

// Makes bytes readable in event text. For example, "A\r\n" with eoi_on_last gives A\r\n<EOI>, byte
// 0x1B gives \x1B, and a backslash is doubled.
QString PlusPlusStandIn::Rendered(const QByteArray& bytes, bool eoi_on_last) {
  QString text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      text += QStringLiteral("\\n");
    } else if (c == '\r') {
      text += QStringLiteral("\\r");
    } else if (c == '\\') {
      text += QStringLiteral("\\\\");
    } else if (byte < 0x20 || byte >= 0x7F) {
      text += QStringLiteral("\\x") +
              QString::number(byte, 16).toUpper().rightJustified(2, QLatin1Char('0'));
    } else {
      text += QLatin1Char(c);
    }
  }
  if (eoi_on_last && !bytes.isEmpty()) text += QStringLiteral("<EOI>");
  return text;
}

// A partial line stays in line_ across calls. An escaped CR or LF is kept in the line instead of
// ending it. Replies from every complete line are joined.
QByteArray PlusPlusStandIn::Take(const QByteArray& bytes) {
  QByteArray answer;
  for (const char c : bytes) {
    if (escape_next_) {
      line_.emplace_back(c, true);
      escape_next_ = false;
    } else if (c == kEsc) {
      escape_next_ = true;
    } else if (c == '\r' || c == '\n') {
      answer += Line(line_);
      line_.clear();
    } else {
      line_.emplace_back(c, false);
    }
  }
  return answer;
}

QByteArray PlusPlusStandIn::Line(const std::vector<std::pair<char, bool>>& line) {
  // The LF after a CR yields an empty line, so CR LF ends only one line.
  if (line.empty()) return {};
  QByteArray bytes;
  for (const auto& [c, escaped] : line) bytes.append(c);
  // The pairs compare the escape flag too, so an escaped '+' never starts a command.
  const bool command = line.size() >= 2 && line[0] == std::pair<char, bool>('+', false) &&
                       line[1] == std::pair<char, bool>('+', false);
  if (command) return Command(bytes.mid(2));
  Data(bytes);
  return {};
}

QByteArray PlusPlusStandIn::Command(const QByteArray& text) {
  // simplified collapses runs of blanks. has_value separates a query from a set, because a missing
  // value also reads as 0.
  const QList<QByteArray> words = text.simplified().split(' ');
  const QByteArray& name = words.value(0);
  const bool has_value = words.size() > 1;
  const int value = words.value(1).toInt();
  if (name == "savecfg") {
    if (firmware_ == Firmware::kAr488) {
      events_ << QStringLiteral("EEPROM");  // the AR488 saves its settings there and then
    } else if (has_value) {
      saving_ = value != 0;  // not saved itself
    }
    return {};
  }
  if (name == "ver") return QByteArrayLiteral("Stand-in ++ adapter 1.0\r\n");
  // read, clr and spoll work only in mode 1. In any other mode they fall through to the settings
  // lookup and get "Unrecognized command".
  if (name == "read" && mode_ == 1) {
    events_ << QStringLiteral("READ %1").arg(address_);
    return answers_.take(address_);
  }
  if (name == "clr" && mode_ == 1) {
    events_ << QStringLiteral("CLEAR %1").arg(address_);
    answers_.remove(address_);
    return {};
  }
  if (name == "spoll" && mode_ == 1) {
    const int polled = has_value ? value : address_;
    events_ << QStringLiteral("POLL %1").arg(polled);
    if (!instruments_.contains(polled)) return {};
    // Replies 16 while an answer waits for that address, 0 otherwise. An address not in
    // instruments_ gets no reply at all.
    return QByteArray::number(answers_.contains(polled) ? 16 : 0) + "\r\n";
  }
  if (name == "ifc") {
    if (mode_ == 1) events_ << QStringLiteral("IFC");  // a controller's command alone
    return {};
  }
  // A name with no value returns the current number. A set stores the value and logs EEPROM when
  // saving_ is on.
  int* setting = name == "mode"   ? &mode_
                 : name == "auto" ? &auto_read_
                 : name == "eoi"  ? &eoi_
                 : name == "eos"  ? &eos_
                 : name == "addr" ? &address_
                                  : nullptr;
  if (!setting) return QByteArrayLiteral("Unrecognized command\r\n");
  if (!has_value) return QByteArray::number(*setting) + "\r\n";
  *setting = value;
  Changed();
  return {};
}

void PlusPlusStandIn::Changed() {
  if (saving_) events_ << QStringLiteral("EEPROM");
}

void PlusPlusStandIn::Data(const QByteArray& bytes) {
  static const QByteArray kTerminators[] = {"\r\n", "\r", "\n", ""};
  // eos_ & 3 picks the terminator: 0 gives CR LF, 1 gives CR, 2 gives LF and 3 gives none. So
  // "*IDN?" with eos 2 is sent as "*IDN?\n", and trimmed() still matches it.
  const QByteArray sent = bytes + kTerminators[eos_ & 3];
  if (mode_ != 1) {
    events_ << QStringLiteral("HELD ") + Rendered(sent, false);
    return;
  }
  events_ << QStringLiteral("LISTEN %1").arg(address_);
  events_ << QStringLiteral("DATA ") + Rendered(sent, eoi_ != 0);
  if (instruments_.contains(address_) && sent.trimmed() == "*IDN?") {
    answers_[address_] = "Stand-in,++ instrument," + QByteArray::number(address_) + ",1.0\n";
  }
  if (auto_read_ != 0) events_ << QStringLiteral("TALK %1").arg(address_);
}
