#include "core/bus/GpibTrace.h"

#include <QDir>
#include <QFileInfo>
#include <array>

#include "core/text/CodePage.h"

namespace {

const QByteArray kHeader =
    QByteArrayLiteral("time,board,kind,call,address,count,data,ibsta,iberr,ibcnt,micros\r\n");

bool IsUndefinedInCodePage(unsigned char byte) {
  return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

// What each byte shows as in the data column.
const std::array<QString, 256>& ByteTexts() {
  static const std::array<QString, 256> texts = [] {
    std::array<QString, 256> table;
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<unsigned char>(value);
      QString& text = table[static_cast<std::size_t>(value)];
      if (byte == '\\') {
        text = QStringLiteral("\\\\");
      } else if (byte == '\n') {
        text = QStringLiteral("\\n");
      } else if (byte == '\r') {
        text = QStringLiteral("\\r");
      } else if (byte == '\t') {
        text = QStringLiteral("\\t");
      } else if (byte < 0x20 || byte == 0x7F || IsUndefinedInCodePage(byte)) {
        text = QStringLiteral("\\x") +
               QString::number(value, 16).toUpper().rightJustified(2, QLatin1Char('0'));
      } else {
        text = DecodeCodePage(QByteArray(1, static_cast<char>(byte)));
      }
    }
    return table;
  }();
  return texts;
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
void AppendField(QString& line, const QString& field) {
  const bool quoted = field.contains(QLatin1Char(',')) || field.contains(QLatin1Char('"')) ||
                      field.contains(QLatin1Char('\r')) || field.contains(QLatin1Char('\n'));
  if (!quoted) {
    line += field;
    return;
  }
  line += QLatin1Char('"');
  line += QString(field).replace(QLatin1Char('"'), QStringLiteral("\"\""));
  line += QLatin1Char('"');
}

}  // namespace

GpibTrace::GpibTrace(const QString& folder, qint64 size_limit)
    : path_(QDir(folder).filePath(QString::fromLatin1(kFileName))),
      old_path_(QDir(folder).filePath(QString::fromLatin1(kOldFileName))),
      size_limit_(size_limit) {}

GpibTrace::~GpibTrace() = default;

QString GpibTrace::DataText(const QByteArray& bytes) {
  const auto& texts = ByteTexts();
  QString text;
  text.reserve(bytes.size());
  for (const char byte : bytes) text += texts[static_cast<unsigned char>(byte)];
  return text;
}

QString GpibTrace::RowText(const Row& row) {
  QString line;
  line.reserve(96 + (row.bytes ? row.bytes->size() * 2 : 0));
  line += row.start.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
  line += QLatin1Char(',');
  line += QString::number(row.board);
  line += QLatin1Char(',');
  AppendField(line, row.kind);
  line += QLatin1Char(',');
  AppendField(line, row.call);
  line += QLatin1Char(',');
  if (row.address) line += QString::number(*row.address);
  line += QLatin1Char(',');
  if (row.bytes) line += QString::number(row.bytes->size());
  line += QLatin1Char(',');
  if (row.bytes) AppendField(line, DataText(*row.bytes));
  line += QStringLiteral(",0x");
  line += QStringLiteral("%1")
              .arg(static_cast<std::uint16_t>(row.status.ibsta), 4, 16, QLatin1Char('0'))
              .toUpper();
  line += QLatin1Char(',');
  line += QString::number(row.status.iberr);
  line += QLatin1Char(',');
  line += QString::number(row.status.ibcnt);
  line += QLatin1Char(',');
  line += QString::number(row.micros);
  line += QStringLiteral("\r\n");
  return line;
}

void GpibTrace::Append(const Row& row) {
  if (!Open()) return;
  const QByteArray record = RowText(row).toUtf8();
  if (file_->write(record) != record.size() || !file_->flush()) {
    Fail(file_->errorString());
    return;
  }
  if (file_->size() > size_limit_) Rotate();
}

bool GpibTrace::Open() {
  if (file_ && file_->isOpen()) return true;
  if (QFileInfo(path_).size() > size_limit_) Rotate();
  // Made here, on the thread that writes the rows, rather than where the trace is made.
  if (!file_) file_ = std::make_unique<QFile>(path_);
  if (!file_->open(QIODevice::WriteOnly | QIODevice::Append)) {
    Fail(file_->errorString());
    return false;
  }
  if (file_->size() == 0 && (file_->write(kHeader) != kHeader.size() || !file_->flush())) {
    Fail(file_->errorString());
    return false;
  }
  return true;
}

void GpibTrace::Rotate() {
  if (file_) file_->close();
  QFile::remove(old_path_);
  // When the rename fails the rows go on into the file as it is.
  if (!QFile::rename(path_, old_path_)) {
    Fail(QStringLiteral("it is past its size limit and could not be renamed %1")
             .arg(QString::fromLatin1(kOldFileName)));
  }
}

void GpibTrace::Fail(const QString& what) {
  if (file_) file_->close();
  if (problem_.isEmpty()) {
    problem_ = QStringLiteral(
                   "The bus trace %1 cannot be written: %2.\r\nLoads go on; the "
                   "calls are traced again once the file can be written.")
                   .arg(QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath()), what);
  }
}

QString GpibTrace::TakeProblemToTell() {
  if (told_ || problem_.isEmpty()) return {};
  told_ = true;
  return problem_;
}
