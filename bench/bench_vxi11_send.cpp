// The station's own time per Send through a vxi11 board, next to the same RPC made by a bare
// rpcgen client, both over the loopback to the tests' stand-in gateway (on its own thread):
//   Send          the driver's Send, as the bus worker calls it (the link kept, the newline
//                 added, the deadline set, one device_write with END, the status made);
//   bare client   device_write_1 from rpcgen's client code on a link made once, the same bytes
//                 and flags, nothing else.
// The station adds Send minus bare client. Median of several rounds; prints figures, asserts
// nothing.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <rpc/rpc.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "Vxi11StandIn.h"
#include "core/bus/GpibDriver.h"
#include "core/bus/vxi11/Vxi11Kind.h"
#include "vxi11.h"

namespace {

constexpr int kWarmUp = 200;
constexpr int kMeasured = 5000;
constexpr int kRounds = 7;
constexpr int kAddress = 5;

double MicrosecondsPerCall(const std::function<void()>& call) {
  for (int i = 0; i < kWarmUp; ++i) call();
  QElapsedTimer timer;
  timer.start();
  for (int i = 0; i < kMeasured; ++i) call();
  return static_cast<double>(timer.nsecsElapsed()) / 1000.0 / kMeasured;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// rpcgen's client on a plain TCP connection to the stand-in, with one link made.
class BareClient {
 public:
  explicit BareClient(quint16 port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      qFatal("the bare client cannot connect");
    }
    netbuf remote{sizeof address, sizeof address, &address};
    client_ = clnt_vc_create(fd, &remote, DEVICE_CORE, DEVICE_CORE_VERSION, 0, 0);
    clnt_control(client_, CLSET_FD_CLOSE, nullptr);
    QByteArray name = "gpib0,5";
    Create_LinkParms parms{0, FALSE, 0, name.data()};
    Create_LinkResp answer{};
    if (create_link_1(&parms, &answer, client_) != RPC_SUCCESS || answer.error != 0) {
      qFatal("the bare client cannot make its link");
    }
    lid_ = answer.lid;
  }
  ~BareClient() { clnt_destroy(client_); }

  void Write(const QByteArray& data) {
    Device_WriteParms parms{};
    parms.lid = lid_;
    parms.io_timeout = 3000;
    parms.flags = 0x08;
    parms.data.data_len = static_cast<u_int>(data.size());
    parms.data.data_val = const_cast<char*>(data.constData());
    Device_WriteResp answer{};
    if (device_write_1(&parms, &answer, client_) != RPC_SUCCESS || answer.error != 0) {
      qFatal("the bare client's write failed");
    }
  }

 private:
  CLIENT* client_ = nullptr;
  long lid_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::printf("VXI-11 Send over the loopback, %d calls per round, median of %d rounds\n", kMeasured,
              kRounds);
  std::printf("%-22s %14s %14s %14s\n", "command line", "Send (us)", "bare client", "added (us)");
  const QList<QByteArray> lines = {"*RST", "VOLT 1.5;CURR 0.2",
                                   QByteArray("SYST:TEXT \"") + QByteArray(200, 'x') + '"'};
  for (const QByteArray& line : lines) {
    std::vector<double> station;
    std::vector<double> bare;
    for (int round = 0; round < kRounds; ++round) {
      Vxi11StandIn gateway;
      gateway.AddInstrument(QStringLiteral("gpib0,5"));
      const Result<BoardSetup> setup =
          Vxi11BoardKind().read(QStringLiteral("host=127.0.0.1 port=%1").arg(gateway.port()));
      if (!setup) qFatal("%s", qPrintable(setup.Error()));
      std::unique_ptr<GpibDriver> driver = setup.Value().make(0);
      BareClient client(gateway.port());
      const QByteArray with_newline = line + '\n';
      const auto measure_station = [&] {
        gateway.ClearEvents();
        station.push_back(MicrosecondsPerCall([&] {
          driver->Send(0, kAddress, line, GpibDriver::kNLend);
          if (driver->Status().Failed()) qFatal("the station's Send failed");
        }));
      };
      const auto measure_bare = [&] {
        gateway.ClearEvents();
        bare.push_back(MicrosecondsPerCall([&] { client.Write(with_newline); }));
      };
      // Each goes first in every other round, so that neither has the warmer start.
      if (round % 2 == 0) {
        measure_station();
        measure_bare();
      } else {
        measure_bare();
        measure_station();
      }
      gateway.ClearEvents();
    }
    const double send = Median(station);
    const double plain = Median(bare);
    std::printf("%-22s %14.2f %14.2f %14.2f\n",
                (QByteArray::number(line.size()) + " bytes").constData(), send, plain,
                send - plain);
  }
  return 0;
}
