#include "core/settings/StationSettings.h"

#include <cmath>

#include "core/text/CodePage.h"
#include "core/text/MessageText.h"
#include "core/text/TextFile.h"

namespace settings_file {
namespace {

// Fewer lines fail. A ninth line is read only as the password's mark, and any line after it is
// ignored.
constexpr int kLineCount = 8;

// Line 8: a decimal number with blanks around it; its integer part, rounded down, must be 0 or 1.
std::optional<bool> ParseCardInstalled(const QString& line) {
  bool ok = false;
  const double value = line.trimmed().toDouble(&ok);
  // A text that is no number, or a value that is not finite, is refused.
  if (!ok || !std::isfinite(value)) return std::nullopt;
  const double whole = std::floor(value);
  // " 1.7 " floors to 1 and gives true; "-0.5" floors to -1 and is refused.
  if (whole == 0.0) return false;
  if (whole == 1.0) return true;
  return std::nullopt;
}

// A file written by a Linux editor ends its lines with LF alone, which the station does not read
// as a line end: the file then looks like one long line, and the technician needs to know why.
bool EndsLinesWithLfAlone(const QByteArray& bytes) {
  for (qsizetype i = 0; i < bytes.size(); ++i) {
    // A LF at the very start, or one not preceded by CR, is enough.
    if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) return true;
  }
  return false;
}

const QString kLfAloneHint = QStringLiteral(
    " (its lines end in LF alone; each line must end in CR LF, as the station writes it)");

}  // namespace

Result<ReadSettings> Parse(const QByteArray& bytes) {
  const QStringList lines = SplitLines(bytes);
  // A file with one long LF-ended line reads "holds 1 line; it needs eight: ..." followed by the
  // LF hint.
  if (lines.size() < kLineCount) {
    return Fault{QStringLiteral("holds %1 %2; it needs eight: three board indices, three primary "
                                "addresses, the password and the card-installed flag%3")
                     .arg(QString::number(lines.size()),
                          lines.size() == 1 ? QStringLiteral("line") : QStringLiteral("lines"),
                          EndsLinesWithLfAlone(bytes) ? kLfAloneHint : QString())};
  }
  const auto card = ParseCardInstalled(lines[7]);
  if (!card) {
    return Fault{
        QStringLiteral("holds \"%1\" on line 8, where 0 (no GPIB card) or 1 (card installed) "
                       "belongs")
            .arg(ShortForMessage(lines[7]))};
  }
  const Result<StoredPasswordLine> read =
      StoredPassword::FromSettingsLine(lines[6], lines.value(kLineCount));
  // Checked before the general failure, so that a clear password that could not be hashed gets its
  // own message saying the file is untouched.
  if (read.Kind().Is(PasswordLineFailure::kUnhashable)) {
    return Fault{QStringLiteral("holds the Programmer password in the clear on line 7, and it "
                                "could not be hashed: %1. The file is left as it is")
                     .arg(read.Error())};
  }
  if (!read) {
    return Fault{QStringLiteral("holds on line 7 %1. Line 7 must hold the password's hash as the "
                                "station writes it, a password in the clear, or nothing")
                     .arg(read.Error())};
  }
  const StoredPasswordLine& password = *read;
  StationSettings settings;
  // The slot lines are taken as they stand, with no check of their text.
  for (int i = 0; i < 3; ++i) {
    settings.board_index[i] = lines[i];
    settings.primary_address[i] = lines[3 + i];
  }
  settings.password = password.password;
  settings.card_installed = *card;
  return ReadSettings{settings, password.was_clear, !password.password.StartPasswordKnown()};
}

std::optional<QByteArray> Format(const StationSettings& settings) {
  QStringList lines;
  for (const QString& text : settings.board_index) lines << text;
  for (const QString& text : settings.primary_address) lines << text;
  lines << settings.password.SettingsLine();
  lines << (settings.card_installed ? QStringLiteral("1") : QStringLiteral("0"));
  const QString mark = settings.password.MarkLine();
  if (!mark.isEmpty()) lines << mark;
  return JoinLinesCrLf(lines);
}

Result<ReadSettings> Load(const QString& path) {
  const Result<QByteArray> file = ReadWholeFile(path, kMaxBytes);
  if (!file) return Fault{file.Error()};
  Result<ReadSettings> parsed = Parse(*file);
  if (!parsed) {
    return Fault{
        QStringLiteral("The station settings file %1 %2.").arg(FullPath(path), parsed.Error())};
  }
  return parsed;
}

Result<void> Save(const QString& path, const StationSettings& settings) {
  const auto bytes = Format(settings);
  if (!bytes) {
    return Fault{QStringLiteral("The station settings file %1 was not written: a slot value "
                                "holds a character that the file cannot hold.")
                     .arg(FullPath(path))};
  }
  return WriteWholeFile(path, *bytes);
}

}  // namespace settings_file
