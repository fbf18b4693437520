#include "core/text/CodePage.h"

#include <array>

namespace {

// Characters of bytes 0x80 to 0x9F; the undefined ones stand for themselves.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::optional<char> ByteOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

QString DecodeCodePage(const QByteArray& bytes) {
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) {
    const auto b = static_cast<unsigned char>(byte);
    text.append(QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b)));
  }
  return text;
}

std::optional<QByteArray> EncodeCodePage(const QString& text) {
  QByteArray bytes;
  bytes.reserve(text.size());
  for (const QChar c : text) {
    const auto byte = ByteOf(c.unicode());
    if (!byte) return std::nullopt;
    bytes.append(*byte);
  }
  return bytes;
}

OutsideCodePage FirstCharacterOutsideCodePage(const QString& text, const QString& ignored) {
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (ByteOf(c.unicode()) || ignored.contains(c)) continue;
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      return {i, 2, QChar::surrogateToUcs4(c, text.at(i + 1))};
    }
    return {i, 1, c.unicode()};
  }
  return {};
}

QString OutsideCodePage::Describe(const QString& text) const {
  const QString hex = QString::number(static_cast<uint>(code), 16).toUpper();
  return QStringLiteral("\"%1\" (U+%2)").arg(Text(text), hex.rightJustified(4, u'0'));
}
