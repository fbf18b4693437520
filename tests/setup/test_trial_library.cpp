// A trial of the shared test library on one PC: the throw-away certificate authority and server
// certificate of scripts/trial-library.sh on a server of this machine, and a station set up
// against it with sslmode=verify-full, as a factory's stations check the factory's server.

#include <unistd.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "support/Backends.h"
#include "support/SetupRun.h"

namespace {

int RunTrialScript(const QString& dir) {
  return QProcess::execute(QStringLiteral("bash"),
                           {QStringLiteral(QUARVEL_SOURCE_DIR "/scripts/trial-library.sh"), dir});
}

// Puts a file where the server reads it, owned by the user the server runs as.
bool InstallForServer(const QString& from, const QString& to) {
  QStringList arguments;
  if (::geteuid() == 0)
    arguments << "-o"
              << "postgres"
              << "-g"
              << "postgres";
  arguments << "-m"
            << "600" << from << to;
  return QProcess::execute(QStringLiteral("install"), arguments) == 0;
}

QString ServerDataDir() {
  QFile file(qEnvironmentVariable("QUARVEL_PG_SERVER_DIR") + QStringLiteral("/datadir"));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QString::fromUtf8(file.readAll()).trimmed() + QStringLiteral("/db");
}

}  // namespace

class TrialLibraryTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase();
  void StationChecksTheTrialServerByItsCertificate();
};

void TrialLibraryTest::initTestCase() {
  const QString cannot_run = test_backend::Select(Backend::Postgres);
  if (!cannot_run.isEmpty()) QSKIP(qPrintable(cannot_run));
}

void TrialLibraryTest::StationChecksTheTrialServerByItsCertificate() {
  QTemporaryDir scratch;
  const QString certs = scratch.filePath(QStringLiteral("trial"));
  QCOMPARE(RunTrialScript(certs), 0);
  QCOMPARE(RunTrialScript(certs), 1);  // never over an earlier trial's CA
  const QString other_ca = scratch.filePath(QStringLiteral("other"));
  QCOMPARE(RunTrialScript(other_ca), 0);

  // The server of this test takes the trial certificate, as the README has the cluster take it.
  const QString data = ServerDataDir();
  QVERIFY(!data.isEmpty());
  QVERIFY(InstallForServer(certs + "/server.crt", data + "/trial.crt"));
  QVERIFY(InstallForServer(certs + "/server.key", data + "/trial.key"));
  ScratchLibrary library;
  library.Exec(QStringLiteral("ALTER SYSTEM SET ssl_cert_file = '%1/trial.crt'").arg(data));
  library.Exec(QStringLiteral("ALTER SYSTEM SET ssl_key_file = '%1/trial.key'").arg(data));
  library.Exec(QStringLiteral("ALTER SYSTEM SET ssl = on"));
  library.Exec(QStringLiteral("SELECT pg_reload_conf()"));
  QTRY_COMPARE(library.Column(QStringLiteral("SHOW ssl")), QStringList{"on"});

  // The station names the server as the certificate does and checks it against the trial CA (a
  // station keeps it in ~/.postgresql/root.crt; sslrootcert names it here).
  QString address = library.Uri();
  address.replace(QStringLiteral("@127.0.0.1:"), QStringLiteral("@localhost:"));
  const QString checked = address + QStringLiteral("?sslmode=verify-full&sslrootcert=");
  const CommandRun trusted =
      RunSetup({"--library", checked + certs + "/ca.crt", scratch.filePath("station")});
  QVERIFY2(trusted.status == 0, qPrintable(trusted.err));

  // Checked against another CA, the same server is refused: the check is real.
  const CommandRun refused =
      RunSetup({"--library", checked + other_ca + "/ca.crt", scratch.filePath("elsewhere")});
  QCOMPARE(refused.status, 1);
  QVERIFY2(refused.err.contains(QStringLiteral("certificate verify failed")),
           qPrintable(refused.err));

  // Without the CA's certificate, libpq's two sentences read as two, on one line.
  const CommandRun no_root =
      RunSetup({"--library", checked + scratch.filePath("none.crt"), scratch.filePath("none")});
  QCOMPARE(no_root.status, 1);
  QVERIFY2(no_root.err.contains(QStringLiteral("does not exist. Either provide")),
           qPrintable(no_root.err));
  QVERIFY2(!no_root.err.trimmed().contains(u'\n') && !no_root.err.contains(u'\t'),
           qPrintable(no_root.err));
}

QTEST_MAIN(TrialLibraryTest)
#include "test_trial_library.moc"
