#include "core/help/AboutMessage.h"

#include <array>

#include "core/text/MessageText.h"
#include "core/text/TextFile.h"

namespace {

constexpr const char* kTitleKey = "Title";
constexpr const char* kTitlePrefix = "This Software ";
constexpr const char* kLineEnd = "\n\r";

constexpr std::array<const char*, 10> kMessageKeys = {"VersionComments",
                                                      "VersionCompanyName",
                                                      "MajorVer",
                                                      "MinorVer",
                                                      "RevisionVer",
                                                      "VersionDescription",
                                                      "VersionLegalCopyright",
                                                      "VersionLegalTrademarks",
                                                      "VersionProductName",
                                                      "VersionFileDescription"};

}  // namespace

AboutMessage BuildAboutMessage(const QByteArray& description) {
  AboutMessage message;
  int shown_lines = 0;
  int left_out = 0;
  for (const QString& line : SplitLines(description)) {
    if (line.contains(QLatin1String(kTitleKey))) {
      message.title = QLatin1String(kTitlePrefix) + ShortForMessage(line, kAboutLineLength);
    }
    for (const char* key : kMessageKeys) {
      if (!line.contains(QLatin1String(key))) continue;
      if (shown_lines == kAboutMaxLines) {
        ++left_out;
        continue;
      }
      message.text += ShortForMessage(line, kAboutLineLength) + QLatin1String(kLineEnd);
      ++shown_lines;
    }
  }
  if (left_out > 0) {
    message.text +=
        QStringLiteral("\u2026 [cut: %1 more lines]").arg(left_out) + QLatin1String(kLineEnd);
  }
  return message;
}

QString AboutBoxText(const QString& text) {
  QString shown = text;
  // A message box would draw the CR after each line feed as a blank at the next line's start.
  shown.replace(QLatin1String(kLineEnd), QStringLiteral("\n"));
  return shown;
}
