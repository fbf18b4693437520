#pragma once

#include <QByteArray>
#include <QString>
#include <memory>

#include "core/bus/vxi11/Vxi11Arguments.h"

// How long a VXI-11 board waits. The station's boards wait the defaults; the tests shorten them
// and name their own portmapper's port.
struct Vxi11Waits {
  // The I/O time-out the gateway is given for each call: linux-gpib's default (T3s).
  int io_timeout_ms = 3000;
  // What the station waits beyond it for the answer, for the network and the gateway's own work.
  int margin_ms = 1000;
  // The most that making the connection takes: the portmapper's answer and the connect together.
  int connect_timeout_ms = 3000;
  quint16 portmapper_port = 111;
};

// The outcome of one RPC on the core channel, as far as the network goes.
struct Vxi11Reply {
  enum class Transport {
    kAnswered,  // the gateway answered; `error` is its device error code
    kTimedOut,  // no answer before the deadline
    kFailed,    // the connection failed or the answer could not be read
  };
  Transport transport = Transport::kAnswered;
  long error = 0;
  QString reason;  // for kFailed: the system's or the RPC library's words

  bool Ok() const { return transport == Transport::kAnswered && error == 0; }
};

struct Vxi11LinkInfo {
  long lid = 0;
  unsigned long max_recv_size = 0;
};

// The core channel to one VXI-11 host: a TCP connection carrying ONC RPC, made on the first call
// that needs it and kept until it fails, times out or is closed. Every step has a deadline that
// the station keeps itself: the connect is made non-blocking and waited for with poll(), and each
// call's answer is waited for no longer than the gateway's I/O time-out and a margin. After a
// time-out or a failure the channel is closed, as what is still on the way cannot be told apart
// from the next answer; links made on it are then gone too.
class Vxi11Channel {
 public:
  Vxi11Channel(Vxi11Target target, Vxi11Waits waits);
  ~Vxi11Channel();
  Vxi11Channel(const Vxi11Channel&) = delete;
  Vxi11Channel& operator=(const Vxi11Channel&) = delete;

  // Makes the connection unless it is up and still open at the far end. On failure, `reason`
  // says why for the operator ("Connection refused (port 1024)").
  bool Open(QString* reason, bool* opened_now);
  bool IsOpen() const;
  void Close();

  Vxi11Reply CreateLink(const QString& device, Vxi11LinkInfo* link);
  Vxi11Reply DestroyLink(long lid, int deadline_ms);
  // Writes one fragment; `written` is what the gateway took.
  Vxi11Reply Write(long lid, const QByteArray& data, bool end, unsigned long* written);
  // Reads up to request_size bytes; `end` says the read ended on END.
  Vxi11Reply Read(long lid, unsigned long request_size, QByteArray* data, bool* end);
  Vxi11Reply ReadStatusByte(long lid, unsigned char* status_byte);
  Vxi11Reply Clear(long lid);
  // device_docmd with data of `datasize`-byte elements in network order.
  Vxi11Reply DoCommand(long lid, long command, long datasize, const QByteArray& data_in,
                       QByteArray* data_out);

 private:
  struct Connection;
  bool Connect(QString* reason);
  // The reply of a call that ended with the RPC status `status` and, when it was answered, the
  // device error `error`; any RPC failure closes the channel.
  Vxi11Reply Finished(int status, long error);
  static Vxi11Reply NotOpen();
  int RpcDeadlineMs() const { return waits_.io_timeout_ms + waits_.margin_ms; }

  Vxi11Target target_;
  Vxi11Waits waits_;
  std::unique_ptr<Connection> connection_;
};
