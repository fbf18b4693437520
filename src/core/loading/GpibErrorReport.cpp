#include "core/loading/GpibErrorReport.h"

#include <array>
#include <cstdint>
#include <utility>

#include "core/bus/GpibDriver.h"
#include "core/common/Dialogs.h"

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Upper-case digits, no leading zeros; a negative value shows as its 16-bit two's complement.
QString Hex16(std::int16_t value) {
  return QString::number(static_cast<std::uint16_t>(value), 16).toUpper();
}

// In the order the report names them; bits 0x0400 and 0x0200 have no name.
constexpr std::array<std::pair<std::uint16_t, const char*>, 14> kStatusBits = {{
    {0x8000, " ERR"},
    {0x4000, " TIMO"},
    {0x2000, " END"},
    {0x1000, " SRQI"},
    {0x0800, " RQS"},
    {0x0100, " CMPL"},
    {0x0080, " LOK"},
    {0x0040, " REM"},
    {0x0020, " CIC"},
    {0x0010, " ATN"},
    {0x0008, " TACS"},
    {0x0004, " LACS"},
    {0x0002, " DTAS"},
    {0x0001, " DCAS"},
}};

const char* ErrorCodeText(std::int16_t iberr) {
  switch (iberr) {
    case 0:
      return "iberr = EDVR <DOS Error>";
    case 1:
      return "iberr = ECIC <Not CIC>";
    case 2:
      return "iberr = ENOL <No Listener>";
    case 3:
      return "iberr = EADR <Address Error>";
    case 4:
      return "iberr = EARG <Invalid argument>";
    case 5:
      return "iberr = ESAC <Not Sys Ctrlr>";
    case 6:
      return "iberr = EABO <Op. aborted>";
    case 7:
      return "iberr = ENEB <No GPIB board>";
    case 10:
      return "iberr = EOIP <Async I/O in prg>";
    case 11:
      return "iberr = ECAP <No capability>";
    case 12:
      return "iberr = EFSO <File sys. error>";
    case 14:
      return "iberr = EBUS <Command error>";
    case 15:
      return "iberr = ESTB <Status byte lost>";
    case 16:
      return "iberr = ESRQ <SRQ stuck high>";
    case 20:
      return "iberr = ETAB <Table overflow>";
    default:
      return nullptr;
  }
}

}  // namespace

QString FormatIbsta(const GpibStatus& status) {
  QString text = kCrLf + QStringLiteral("ibsta = &H") + Hex16(status.ibsta) + QStringLiteral(" <");
  const auto word = static_cast<std::uint16_t>(status.ibsta);
  for (const auto& [bit, name] : kStatusBits) {
    if (word & bit) text += QLatin1String(name);
  }
  return text + QLatin1Char('>');
}

QString FormatIberr(const GpibStatus& status) {
  const char* line = ErrorCodeText(status.iberr);
  return line ? kCrLf + QLatin1String(line) : QString();
}

QString FormatIbcnt(const GpibStatus& status) {
  return kCrLf + QStringLiteral("ibcnt = 0x") + Hex16(status.ibcnt);
}

QString GpibErrorMessage(const QString& text, const GpibStatus& status) {
  return text + FormatIbsta(status) + FormatIberr(status) + FormatIbcnt(status);
}

void ReportGpibError(const QString& text, int board, GpibDriver& driver, Dialogs& dialogs) {
  dialogs.MessageBox(GpibErrorMessage(text, driver.Status()), QStringLiteral("Error"),
                     MessageButtons::Ok, MessageIcon::Exclamation);
  driver.ibonl(board, 0);
}
