/*
 * Turns each GPIB driver call into VXI-11 RPCs on one Vxi11Channel, keeping the links made on it
 * in links_, keyed by address, or by kInterface for the gateway's interface and for a LAN
 * instrument. Every call goes through OnLink. OnLink gets a link from Link, runs the RPC, runs it
 * once more when the gateway has forgotten the link, and hands the reply to Check, which sets
 * status_ and note_. A time-out or an unreachable host sets given_up_ through GiveUp. Send then
 * repeats the saved status and note until SendIFC, or an answered bus tool's call, clears it.
 * Links are dropped whenever the connection they were made on is gone.
 */
#include "core/bus/vxi11/Vxi11Driver.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "core/bus/vxi11/Vxi11Errors.h"

using namespace vxi11_errors;

namespace {

// device_docmd commands of a gateway's interface link (VXI-11's TCP/IP-IEEE 488.1 part).
constexpr long kSendCommand = 0x020000;  // bytes sent with ATN asserted
// Its answer is nonzero in either of its first two bytes when the line asked about is asserted.
constexpr long kBusStatus = 0x020001;    // one line or state of the bus, by number
constexpr long kIfcControl = 0x020010;   // pulses IFC
// One element of two bytes, high byte first, as DoCommand is given datasize 2 with it: the bus
// status number of NDAC.
constexpr char kBusStatusNdac[] = {0, 3};
constexpr char kUnlisten = 0x3F;
// ORed with a primary address to give its listen address: address 5 gives 0x25.
constexpr char kListenAddress = 0x20;

// What a gateway gives when it did not say how much one device_write may carry: the least the
// protocol allows.
constexpr unsigned long kLeastRecvSize = 1024;

}  // namespace

// target_ is declared before channel_, so it is copied from `target` before the parameter is moved
// into the channel; putting channel_ first would copy a moved-from value.
Vxi11Driver::Vxi11Driver(int board, Vxi11Target target, Vxi11Waits waits)
    : board_(board), target_(target), waits_(waits), channel_(std::move(target), waits) {}

// Destroys the links while the channel stays open, then closes it.
Vxi11Driver::~Vxi11Driver() { DropLinks(); }

// For example "Board 0 is the VXI-11 gateway at …", with target_.Where() at the end; it opens
// every note.
QString Vxi11Driver::Described() const {
  return QStringLiteral("Board %1 is the %2 at %3")
      .arg(board_)
      .arg(target_.IsLanInstrument() ? QStringLiteral("LAN instrument")
                                     : QStringLiteral("VXI-11 gateway"),
           target_.Where());
}

// The interface's own link is named by target_.device itself; every other key goes through
// target_.LinkName.
QString Vxi11Driver::LinkName(int key) const {
  return key == kInterface ? target_.device : target_.LinkName(key);
}

bool Vxi11Driver::Link(int address, Vxi11LinkInfo* link) {
  const int key = Key(address);
  QString reason;
  bool opened_now = false;
  // A connection that cannot be made counts as giving up, so later Send calls fail at once.
  if (!channel_.Open(&reason, &opened_now)) {
    links_.clear();
    status_ = Unreachable();
    note_ = QStringLiteral("%1, which could not be reached: %2.").arg(Described(), reason);
    GiveUp();
    return false;
  }
  // A new connection knows none of the old link ids, so a kept entry would name a link the gateway
  // never made.
  if (opened_now) links_.clear();  // links belong to the connection they were made on
  const auto kept = links_.find(key);
  if (kept != links_.end()) {
    *link = kept->second;
    return true;
  }
  Vxi11LinkInfo made;
  const Vxi11Reply reply = channel_.CreateLink(LinkName(key), &made);
  // A time-out here is reported as an unreachable host, not as a time-out; only an answered error
  // goes on to Check.
  if (reply.transport != Vxi11Reply::Transport::kAnswered) {
    status_ = Unreachable();
    note_ = QStringLiteral("%1, which did not make the link to %2: %3.")
                .arg(Described(), LinkName(key), reply.reason);
    GiveUp();
    return false;
  }
  // A refused link is not kept, so the next call asks for it again.
  if (!Check(reply, "create_link", address, 0)) return false;
  links_[key] = made;
  *link = made;
  return true;
}

// Only a reply that is not Ok() changes status_ and note_; an Ok() reply returns true and leaves
// both alone.
bool Vxi11Driver::Check(const Vxi11Reply& reply, const char* call, int address, int count) {
  const QString link = LinkName(Key(address));
  switch (reply.transport) {
    case Vxi11Reply::Transport::kAnswered:
      if (reply.error == 0) return true;
      status_ = StatusOf(reply.error, count);
      note_ = QStringLiteral("%1, which answered %2 on %3 with VXI-11 error %4 (%5)")
                  .arg(Described(), QLatin1String(call), link)
                  .arg(reply.error)
                  .arg(Meaning(reply.error));
      // The words added for an I/O error differ for device_write, where the likely cause is that
      // no listener answered.
      if (const QString why =
              Explanation(reply.error, std::strcmp(call, "device_write") == 0, link);
          !why.isEmpty()) {
        note_ += QStringLiteral(": ") + why;
      }
      note_ += QLatin1Char('.');
      return false;
    case Vxi11Reply::Transport::kTimedOut:
      // After a time-out the channel has closed the connection, so its links are gone with it.
      links_.clear();
      status_ = TimedOut(count);
      note_ = QStringLiteral("%1, which did not answer %2 on %3 within %4 s (%5).")
                  .arg(Described(), QLatin1String(call), link)
                  .arg((waits_.io_timeout_ms + waits_.margin_ms) / 1000.0)
                  .arg(reply.reason);
      GiveUp();
      return false;
    // A failed connection does not give up: the next call makes the connection anew.
    case Vxi11Reply::Transport::kFailed:
      links_.clear();
      status_ = Unreachable(count);
      note_ = QStringLiteral("%1, whose connection failed during %2 on %3: %4.")
                  .arg(Described(), QLatin1String(call), link, reply.reason);
      return false;
  }
  // Reached only with a transport value outside the enum.
  return false;
}

bool Vxi11Driver::OnLink(int address, const char* call, int* count,
                         const std::function<Vxi11Reply(const Vxi11LinkInfo&)>& rpc) {
  // Runs at most twice; the second pass always returns through Check.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Vxi11LinkInfo link;
    if (!Link(address, &link)) return false;
    const Vxi11Reply reply = rpc(link);
    const bool forgotten =
        reply.transport == Vxi11Reply::Transport::kAnswered && reply.error == kInvalidLink;
    // A gateway that restarted between two loads, its connection kept, knows none of its links.
    if (forgotten) links_.erase(Key(address));
    // Runs again only when nothing was moved, so no byte is written twice on the new link; a
    // kInvalidLink after 1024 written bytes is reported, not run again.
    if (forgotten && *count == 0 && attempt == 0) continue;
    return Check(reply, call, address, *count);
  }
  return false;
}

// Keeps the status and note of this failure so that Send can give them back without calling the
// host.
void Vxi11Driver::GiveUp() {
  given_up_ = true;
  given_up_status_ = status_;
  given_up_note_ = note_;
}

// Bus tools' calls use this so that one answer ends the giving up; Send and SendIFC set status_
// directly.
void Vxi11Driver::Answered(const GpibStatus& status) {
  status_ = status;
  given_up_ = false;
}

void Vxi11Driver::DropLinks() {
  // A gateway frees a channel's links when it closes; destroying them first is the polite way,
  // with no more than the margin's wait for each.
  for (const auto& [key, link] : links_) {
    // A DestroyLink that timed out or failed closes the channel; the links still listed went with
    // it.
    if (!channel_.IsOpen()) break;
    channel_.DestroyLink(link.lid, waits_.margin_ms);
  }
  links_.clear();
  channel_.Close();
}

void Vxi11Driver::SendIFC(std::int16_t /*board*/) {
  note_.clear();
  // Clearing the flag first is what makes SendIFC try the host again after giving up.
  given_up_ = false;
  int count = 0;
  const bool done = OnLink(kInterface, target_.IsLanInstrument() ? "device_clear" : "device_docmd",
                           &count, [this](const Vxi11LinkInfo& link) {
                             // A LAN instrument has no interface to pulse IFC on, so it is cleared
                             // instead.
                             if (target_.IsLanInstrument()) return channel_.Clear(link.lid);
                             QByteArray unused;
                             return channel_.DoCommand(link.lid, kIfcControl, 0, {}, &unused);
                           });
  if (done) status_ = Done(ControllerInCharge(), 0);
}

Vxi11Reply Vxi11Driver::WriteAll(const Vxi11LinkInfo& link, const QByteArray& data, int* count) {
  // Fragments are max_recv_size bytes, or 1024 when the gateway gave 0, and at most 2^30. With 0
  // and 2500 bytes to send, the fragments are 1024, 1024 and 452, and only the last carries END.
  const auto fragment = static_cast<qsizetype>(std::min<unsigned long>(
      link.max_recv_size == 0 ? kLeastRecvSize : link.max_recv_size, 1UL << 30));
  while (*count < data.size()) {
    const qsizetype size = std::min(fragment, data.size() - *count);
    const bool last = *count + size == data.size();
    unsigned long written = 0;
    // fromRawData points into `data` without a copy, and `data` outlives the call.
    Vxi11Reply reply = channel_.Write(
        link.lid, QByteArray::fromRawData(data.constData() + *count, size), last, &written);
    *count += static_cast<int>(std::min<unsigned long>(written, static_cast<unsigned long>(size)));
    if (!reply.Ok()) return reply;
    // A fragment that took nothing would repeat forever, so it ends the write as an I/O error.
    if (written == 0) {
      return {Vxi11Reply::Transport::kAnswered, kIoError, QString()};  // took nothing
    }
  }
  return {};
}

void Vxi11Driver::Send(std::int16_t /*board*/, std::int16_t address, const QByteArray& bytes,
                       int end_mode) {
  note_.clear();
  // Only newline-and-END termination is supported, and this is checked before the given-up state.
  if (end_mode != kNLend) {
    status_ = Failed(kEarg);
    return;
  }
  if (given_up_) {
    status_ = given_up_status_;
    note_ = given_up_note_;
    return;
  }
  // The newline is sent, so it is part of the count reported.
  const QByteArray data = bytes + '\n';
  int count = 0;
  if (OnLink(address, "device_write", &count,
             [&](const Vxi11LinkInfo& link) { return WriteAll(link, data, &count); })) {
    status_ = Done(ControllerInCharge(), count);
  }
}

void Vxi11Driver::Receive(std::int16_t /*board*/, std::int16_t address, QByteArray& bytes,
                          int max_bytes, int /*termination*/) {
  note_.clear();
  bytes.clear();
  bool end = false;
  int count = 0;
  const bool done = OnLink(address, "device_read", &count, [&](const Vxi11LinkInfo& link) {
    // Asks for what is still allowed, until END comes or max_bytes have arrived.
    while (!end && bytes.size() < max_bytes) {
      const qsizetype before = bytes.size();
      Vxi11Reply reply = channel_.Read(
          link.lid, static_cast<unsigned long>(max_bytes - bytes.size()), &bytes, &end);
      // `count` is updated before the reply is checked, so a failure reports what already arrived
      // and keeps OnLink from trying again.
      count = static_cast<int>(bytes.size());
      if (!reply.Ok()) return reply;
      if (bytes.size() == before && !end) break;  // an answer with nothing in it ends the read
    }
    return Vxi11Reply{};
  });
  // The status carries END when the read ended on it.
  if (done) Answered(Done(ControllerInCharge(), count, end));
}

void Vxi11Driver::DevClear(std::int16_t /*board*/, std::int16_t address) {
  note_.clear();
  int count = 0;
  if (OnLink(address, "device_clear", &count,
             [this](const Vxi11LinkInfo& link) { return channel_.Clear(link.lid); })) {
    Answered(Done(ControllerInCharge(), 0));
  }
}

void Vxi11Driver::ReadStatusByte(std::int16_t /*board*/, std::int16_t address,
                                 std::int16_t& status_byte) {
  note_.clear();
  int count = 0;
  unsigned char byte = 0;
  if (OnLink(address, "device_readstb", &count,
             [&](const Vxi11LinkInfo& link) { return channel_.ReadStatusByte(link.lid, &byte); })) {
    // `status_byte` is set only when the poll succeeded.
    status_byte = byte;
    Answered(Done(ControllerInCharge(), 0));
  }
}

// On the interface link, each address is made the only listener and NDAC is asked for; a listener
// that is there holds NDAC asserted. The whole scan is one `rpc` for OnLink.
bool Vxi11Driver::ScanByCommands(const std::vector<std::int16_t>& addresses,
                                 std::vector<std::int16_t>& found, int limit, bool* unsupported) {
  int count = 0;
  return OnLink(kInterface, "device_docmd", &count, [&](const Vxi11LinkInfo& link) {
    for (const std::int16_t address : addresses) {
      if (static_cast<int>(found.size()) >= limit) break;
      QByteArray out;
      const char listen_bytes[] = {kUnlisten, static_cast<char>(kListenAddress | address)};
      const QByteArray listen(listen_bytes, sizeof listen_bytes);
      Vxi11Reply reply = channel_.DoCommand(link.lid, kSendCommand, 1, listen, &out);
      if (reply.Ok()) {
        reply = channel_.DoCommand(link.lid, kBusStatus, 2,
                                   QByteArray(kBusStatusNdac, sizeof kBusStatusNdac), &out);
      }
      if (!reply.Ok()) {
        *unsupported = reply.transport == Vxi11Reply::Transport::kAnswered &&
                       reply.error == kOperationNotSupported;
        return reply;
      }
      if (out.size() >= 2 && (out[0] != 0 || out[1] != 0)) found.push_back(address);
    }
    QByteArray out;
    // Ends with UNL so that no address scanned is left listening.
    return channel_.DoCommand(link.lid, kSendCommand, 1, QByteArray(1, kUnlisten), &out);
  });
}

bool Vxi11Driver::ScanByPolls(const std::vector<std::int16_t>& addresses,
                              std::vector<std::int16_t>& found, int limit) {
  for (const std::int16_t address : addresses) {
    if (static_cast<int>(found.size()) >= limit) break;
    // Whether the link was there before the scan decides whether the scan gives it back.
    const bool kept = links_.count(Key(address)) != 0;
    Vxi11LinkInfo link;
    if (!Link(address, &link)) return false;
    unsigned char byte = 0;
    const Vxi11Reply reply = channel_.ReadStatusByte(link.lid, &byte);
    // A link made for the scan alone is given back: gateways allow only a few.
    if (!kept && channel_.IsOpen()) {
      // Waits the full RPC deadline here, not the margin alone as DropLinks does.
      channel_.DestroyLink(link.lid, waits_.io_timeout_ms + waits_.margin_ms);
      links_.erase(Key(address));
    }
    // An I/O time-out or I/O error on the poll means no device is at that address, so the scan
    // goes on.
    const bool nobody = reply.transport == Vxi11Reply::Transport::kAnswered &&
                        (reply.error == kIoTimeout || reply.error == kIoError);
    if (reply.Ok()) {
      found.push_back(address);
    } else if (!nobody) {
      return Check(reply, "device_readstb", address, 0);
    }
  }
  return true;
}

void Vxi11Driver::FindLstn(std::int16_t /*board*/, const std::vector<std::int16_t>& addresses,
                           std::vector<std::int16_t>& found, int limit) {
  note_.clear();
  found.clear();
  // A LAN instrument gets ECAP.
  if (target_.IsLanInstrument()) {
    status_ = Failed(kEcap);
    note_ = QStringLiteral("%1, which has no bus on which to find listeners.").arg(Described());
    return;
  }
  bool unsupported = false;
  if (!ScanByCommands(addresses, found, limit, &unsupported)) {
    // Any other failure has already set the status and note.
    if (!unsupported) return;
    // What the command scan found or said before its refusal is dropped before polling.
    note_.clear();
    found.clear();
    if (!ScanByPolls(addresses, found, limit)) return;
  }
  // The count is the number of addresses found.
  Answered(Done(ControllerInCharge(), static_cast<int>(found.size())));
}

void Vxi11Driver::ibonl(int /*unit*/, int value) {
  note_.clear();
  // Offline closes the channel; any other value only reports done. given_up_ is left as it is.
  if (value == 0) DropLinks();
  status_ = Done(ControllerInCharge(), 0);
}
