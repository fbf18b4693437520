#pragma once

#include <QString>
#include <functional>
#include <map>

#include "core/bus/GpibDriver.h"
#include "core/bus/vxi11/Vxi11Channel.h"

// A GPIB board that is a VXI-11 host: a LAN/GPIB gateway, whose interface ("gpib0") reaches the
// instruments on its bus, or a LAN instrument ("inst0"), which is the only instrument there is.
// Each call goes out over one core channel as the RPCs that do what linux-gpib does for it:
//   SendIFC         device_docmd IFC control on the interface's link (on a LAN instrument, its
//                   device_clear: it has no interface to clear)
//   Send            device_write to "gpib0,ADDRESS", the last fragment with END
//   Receive         device_read until END
//   DevClear        device_clear;  ReadStatusByte: device_readstb
//   FindLstn        on the interface's link, device_docmd: send command (UNL, the address's
//                   listen address) and bus status NDAC, which a listener holds asserted; where
//                   the gateway does not support device_docmd, a serial poll of each address
// Links are made at their first use and kept, since a gateway allows only a few at a time; they
// are made anew after the connection dropped or the gateway forgot them, and destroyed when the
// board goes. ibonl(…, 0), the reset after an error report, closes the channel: the next call
// makes it and its links anew.
//
// A gateway that stops answering holds one call until its deadline, not every call of a load:
// after a call ended by a time-out or an unreachable host, the board's Send calls fail at once
// with that call's status and note, until the next SendIFC (a load's first call) tries the host
// again. The bus tools' calls always try, and one that succeeds ends the wait as well. (The reset
// after a report, ibonl offline, comes between the calls of one load, so it does not.)
//
// A failed call leaves linux-gpib's status words and a note naming the board, the host, the
// device and the VXI-11 error with its meaning, which the load shows before its reports.
class Vxi11Driver : public GpibDriver {
 public:
  Vxi11Driver(int board, Vxi11Target target, Vxi11Waits waits);
  ~Vxi11Driver() override;

  void MarkSetupNotDone() override {}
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
  QString SetupFailure() const override { return note_; }

 private:
  static constexpr int kInterface = -1;  // the links' key of the gateway's interface itself

  // The link to the instrument at `address` (or kInterface), made if needed; false with the
  // status and note set when it cannot be had.
  bool Link(int address, Vxi11LinkInfo* link);
  // Makes `rpc` on the link to `address`, and once more on a new link when the gateway says it
  // no longer knows the link and nothing was moved (`count` still 0). Sets the status and note of
  // a failure; true when the call succeeded.
  bool OnLink(int address, const char* call, int* count,
              const std::function<Vxi11Reply(const Vxi11LinkInfo&)>& rpc);
  // Sets the status and note of a reply that is not Ok() for `call` ("device_write") on the
  // link to `address`, with `count` bytes moved; false for such a reply.
  bool Check(const Vxi11Reply& reply, const char* call, int address, int count);
  void DropLinks();
  void GiveUp();
  // A bus tool's call that the host answered: its status, and the host is tried again.
  void Answered(const GpibStatus& status);
  int Key(int address) const { return target_.IsLanInstrument() ? kInterface : address; }
  QString LinkName(int key) const;
  QString Described() const;
  bool ControllerInCharge() const { return !target_.IsLanInstrument(); }
  Vxi11Reply WriteAll(const Vxi11LinkInfo& link, const QByteArray& data, int* count);
  bool ScanByCommands(const std::vector<std::int16_t>& addresses, std::vector<std::int16_t>& found,
                      int limit, bool* unsupported);
  bool ScanByPolls(const std::vector<std::int16_t>& addresses, std::vector<std::int16_t>& found,
                   int limit);

  int board_;
  Vxi11Target target_;
  Vxi11Waits waits_;
  Vxi11Channel channel_;
  std::map<int, Vxi11LinkInfo> links_;  // on the channel's present connection
  GpibStatus status_;
  QString note_;
  bool given_up_ = false;  // the host did not answer or could not be reached: see above
  GpibStatus given_up_status_;
  QString given_up_note_;
};
