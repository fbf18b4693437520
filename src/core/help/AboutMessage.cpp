#include "core/help/AboutMessage.h"

#include <array>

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
  for (const QString& line : SplitLines(description)) {
    if (line.contains(QLatin1String(kTitleKey))) {
      message.title = QLatin1String(kTitlePrefix) + line;
    }
    for (const char* key : kMessageKeys) {
      if (line.contains(QLatin1String(key))) message.text += line + QLatin1String(kLineEnd);
    }
  }
  return message;
}

QString AboutBoxText(const QString& text) {
  QString shown = text;
  // A message box would draw the CR after each line feed as a blank at the next line's start.
  shown.replace(QLatin1String(kLineEnd), QStringLiteral("\n"));
  return shown;
}
