#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

// A VXI-11 host of ours for the tests and the benchmark: the core channel (rpcgen's server
// dispatch from the station's own vxi11.x) on 127.0.0.1, and if asked a portmapper that knows
// it. It stands for a LAN/GPIB gateway with its interface and instruments at chosen addresses
// ("gpib0,5"), or for a LAN instrument ("inst0"). It serves on a thread of its own; what it was
// asked is kept for the test to read.
//
// Like a gateway: a write to an address with no instrument fails with error 17 (no listener); a
// read or serial poll of an instrument with nothing to say fails with error 15 (I/O timeout);
// an instrument locked by another client answers error 11; a name that is not the interface's
// nor an instrument's is not accessible (error 3). The test can make it stop answering, drop its
// connections, forget its links or answer a procedure with an error of its choosing.
//
// rpcgen's dispatch calls plain functions, so one stand-in serves at a time in a process.
class Vxi11StandIn {
 public:
  struct Instrument {
    QByteArray received;  // every byte written to it
    int messages = 0;     // writes that ended with END
    QByteArray to_send;   // what a read gets; empty: the read times out
    unsigned char status_byte = 0;
    bool locked = false;  // by another client
    int clears = 0;
  };

  // `interface_name`: the gateway's interface ("gpib0"), the name of a link to its bus.
  explicit Vxi11StandIn(QString interface_name = QStringLiteral("gpib0"));
  ~Vxi11StandIn();
  Vxi11StandIn(const Vxi11StandIn&) = delete;
  Vxi11StandIn& operator=(const Vxi11StandIn&) = delete;

  quint16 port() const { return port_; }
  // A portmapper on 127.0.0.1 at `port` (0: any free port) that tells the core channel's port;
  // false when the port cannot be had. `knows_core` false: it answers that no such program runs.
  bool ServePortmapper(quint16 port, bool knows_core = true);
  quint16 portmapper_port() const { return portmapper_port_; }

  // Changes, made on the serving thread between two calls.
  void AddInstrument(const QString& name);
  void AddInstrument(const QString& name, const Instrument& instrument);
  void SetMaxRecvSize(unsigned long size);
  void SetDocmdSupported(bool supported);
  void SetSilent(bool silent);                          // takes calls and never answers them
  void FailWith(const QString& procedure, long error);  // every call of it, from now on
  void DropConnections();  // closes every connection; links on them are gone
  void ForgetLinks();      // as a restart behind a kept connection does

  // What it saw.
  QStringList events() const;
  void ClearEvents();
  Instrument instrument(const QString& name) const;
  int connections() const;
  int links() const;  // links alive now

  // The serving side, for the dispatch functions.
  struct Handlers;

 private:
  void Serve();
  void Run(const std::function<void()>& change);
  void Accept(int listener);
  void Log(const QString& event);

  QString interface_;
  quint16 port_ = 0;
  quint16 portmapper_port_ = 0;
  int listener_ = -1;
  int portmapper_listener_ = -1;
  int wake_[2] = {-1, -1};
  bool stop_ = false;

  mutable std::mutex mutex_;  // guards everything below and the queue
  std::condition_variable done_;
  std::function<void()> pending_;
  bool pending_done_ = true;
  QMap<QString, Instrument> instruments_;
  QMap<long, QString> links_;
  QMap<QString, long> failures_;
  QStringList events_;
  QList<int> accepted_;
  long next_lid_ = 1;
  unsigned long max_recv_size_ = 4096;
  bool docmd_supported_ = true;
  bool silent_ = false;
  bool portmapper_knows_core_ = true;
  int listener_address_ = -1;  // the address last made listener by a send command
  int connections_ = 0;

  std::thread thread_;
};
