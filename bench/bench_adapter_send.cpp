// The station's own time per Send through a prologix-tcp board, next to what the same bytes cost
// on the loopback alone. A local stand-in on its own thread reads (and, for the round trip,
// echoes) every byte. Three figures per command line:
//   Send          the driver's Send, as the bus worker calls it (the "++" line built, escaped,
//                 written and handed to the system, then the adapter's answer to "++ver" awaited);
//   plain write   the same bytes written with Qt's socket and handed to the system, no driver;
//   round trip    the same bytes to an echo server and back, the loopback's own latency.
// The station adds Send minus plain write. Prints figures; asserts nothing.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "core/bus/GpibDriver.h"
#include "core/bus/adapters/AdapterKinds.h"
#include "core/bus/adapters/PlusPlusHost.h"

namespace {

constexpr int kWarmUp = 200;
constexpr int kMeasured = 5000;
constexpr int kAddress = 7;

// A server on its own thread that reads everything, and echoes it when asked to; otherwise it
// answers each "++ver" line as an adapter does, since a Send waits for that answer.
class LocalServer : public QThread {
 public:
  explicit LocalServer(bool echo) : echo_(echo) {}
  quint16 port() const { return port_; }
  void WaitUntilListening() {
    while (port_ == 0) QThread::msleep(1);
  }

 protected:
  void run() override {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
      QTcpSocket* socket = server.nextPendingConnection();
      socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
      auto pending = std::make_shared<QByteArray>();
      QObject::connect(socket, &QTcpSocket::readyRead, [this, socket, pending] {
        const QByteArray bytes = socket->readAll();
        if (echo_) {
          socket->write(bytes);
          return;
        }
        *pending += bytes;
        for (qsizetype end = pending->indexOf('\n'); end >= 0; end = pending->indexOf('\n')) {
          if (pending->left(end).trimmed() == "++ver") socket->write("Bench ++ adapter\r\n");
          pending->remove(0, end + 1);
        }
      });
    });
    port_ = server.serverPort();
    exec();
  }

 private:
  bool echo_;
  std::atomic<quint16> port_{0};
};

struct Figures {
  double median_us;
  double p90_us;
  double p99_us;
};

Figures Measure(const std::function<void()>& once) {
  for (int i = 0; i < kWarmUp; ++i) once();
  std::vector<qint64> ns;
  ns.reserve(kMeasured);
  QElapsedTimer timer;
  for (int i = 0; i < kMeasured; ++i) {
    timer.start();
    once();
    ns.push_back(timer.nsecsElapsed());
  }
  std::sort(ns.begin(), ns.end());
  const auto at = [&](double fraction) {
    return static_cast<double>(ns[static_cast<std::size_t>(fraction * (ns.size() - 1))]) / 1000.0;
  };
  return {at(0.5), at(0.9), at(0.99)};
}

void Print(const char* what, const Figures& figures) {
  std::printf("  %-14s median %7.1f us   p90 %7.1f us   p99 %7.1f us\n", what, figures.median_us,
              figures.p90_us, figures.p99_us);
}

void BenchLine(const QByteArray& line, quint16 sink_port, quint16 echo_port) {
  std::printf("Command line of %lld bytes:\n", static_cast<long long>(line.size()));

  const Result<BoardSetup> setup =
      PrologixTcpKind().read(QStringLiteral("127.0.0.1:%1").arg(sink_port));
  if (!setup) qFatal("%s", qPrintable(setup.Error()));
  auto driver = setup->make(2);
  const Figures send = Measure([&] { driver->Send(2, kAddress, line, GpibDriver::kNLend); });
  if (driver->Status().Failed())
    std::printf("  Send failed: %s\n", qPrintable(driver->SetupFailure()));
  Print("Send", send);

  // The bytes the driver writes for each Send once the adapter is set up and addressed.
  const QByteArray written = plus_plus::DataLine(line);
  QTcpSocket plain;
  plain.connectToHost(QHostAddress::LocalHost, sink_port);
  plain.waitForConnected(3000);
  plain.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const Figures write = Measure([&] {
    plain.write(written);
    while (plain.bytesToWrite() > 0) plain.waitForBytesWritten(3000);
  });
  Print("plain write", write);

  QTcpSocket echo;
  echo.connectToHost(QHostAddress::LocalHost, echo_port);
  echo.waitForConnected(3000);
  echo.setSocketOption(QAbstractSocket::LowDelayOption, 1);
  const Figures round_trip = Measure([&] {
    echo.write(written);
    while (echo.bytesToWrite() > 0) echo.waitForBytesWritten(3000);
    qint64 back = 0;
    while (back < written.size()) {
      if (echo.bytesAvailable() == 0) echo.waitForReadyRead(3000);
      back += echo.read(written.size() - back).size();
    }
  });
  Print("round trip", round_trip);
  std::printf("  station adds   median %7.1f us per Send (target under 100 us)\n\n",
              send.median_us - write.median_us);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  LocalServer sink(false);
  LocalServer echo(true);
  sink.start();
  echo.start();
  sink.WaitUntilListening();
  echo.WaitUntilListening();

  BenchLine("VOLT 1.5;CURR 0.2", sink.port(), echo.port());
  BenchLine(QByteArray("SOUR:LIST:VOLT +1.0E+00") + QByteArray(200, ',') + "+2.5E+00", sink.port(),
            echo.port());

  sink.quit();
  echo.quit();
  sink.wait();
  echo.wait();
  return 0;
}
