#include "core/bus/GpibTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <array>
#include <cerrno>
#include <cstring>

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

// A spreadsheet runs a cell that begins with one of these as a formula (tab and CR end up as one
// after its own parsing); the apostrophe it takes as "text" is put first. A cell that begins with
// an apostrophe gets one more, so that one leading apostrophe always comes off to give the value.
bool NeedsFormulaGuard(const QString& field) {
  if (field.isEmpty()) return false;
  const QChar first = field.front();
  return first == u'=' || first == u'+' || first == u'-' || first == u'@' || first == u'\t' ||
         first == u'\r' || first == u'\'';
}

// RFC 4180: a field holding a comma, a quote or a line break is quoted, its quotes doubled.
void AppendField(QString& line, const QString& text) {
  const QString field = NeedsFormulaGuard(text) ? QLatin1Char('\'') + text : text;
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

namespace {

QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO (named pipe)");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a plain file");
}

const QString kOnlyRegular = QStringLiteral("the station writes only regular files in its folder");

// The trace's own descriptor: a regular file, never reached through a link, and never an open
// that waits (a FIFO's reader) or a write that can end the station (a FIFO whose reader left).
struct OpenedTrace {
  int fd = -1;
  QString problem;
};

OpenedTrace OpenTraceFile(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  constexpr int kFlags = O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC;
  int fd = ::open(name.constData(), O_RDWR | kFlags, 0644);
  if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_WRONLY | kFlags, 0644);
  if (fd < 0) {
    const int error = errno;
    struct stat info {};
    if (::lstat(name.constData(), &info) == 0 && S_ISLNK(info.st_mode)) {
      return {-1, QStringLiteral("it is a symbolic link, and ") + kOnlyRegular};
    }
    if (::lstat(name.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
      return {-1, QStringLiteral("it is %1, and ").arg(KindOf(info.st_mode)) + kOnlyRegular};
    }
    return {-1, QString::fromLocal8Bit(std::strerror(error))};
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return {-1, QStringLiteral("it is %1, and ").arg(KindOf(info.st_mode)) + kOnlyRegular};
  }
  return {fd, {}};
}

// Whether the file's last byte ends a line; true for an empty file or one that cannot be read.
bool EndsWithLineBreak(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size == 0) return true;
  char last = '\n';
  return ::pread(fd, &last, 1, info.st_size - 1) != 1 || last == '\n';
}

}  // namespace

bool GpibTrace::Open() {
  if (file_ && file_->isOpen()) return true;
  struct stat info {};
  // lstat: a link's target is never measured, nor moved aside.
  if (::lstat(QFile::encodeName(path_).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
      info.st_size > size_limit_) {
    Rotate();
  }
  const OpenedTrace opened = OpenTraceFile(path_);
  if (opened.fd < 0) {
    Fail(opened.problem);
    return false;
  }
  // Made here, on the thread that writes the rows, rather than where the trace is made.
  if (!file_) file_ = std::make_unique<QFile>();
  if (!file_->open(opened.fd, QIODevice::WriteOnly | QIODevice::Append,
                   QFileDevice::AutoCloseHandle)) {
    ::close(opened.fd);
    Fail(file_->errorString());
    return false;
  }
  // A trace cut off in the middle of a row (a crash, a full disk) gets its next row on a line of
  // its own.
  const QByteArray start = file_->size() == 0             ? kHeader
                           : EndsWithLineBreak(opened.fd) ? QByteArray()
                                                          : QByteArrayLiteral("\r\n");
  if (!start.isEmpty() && (file_->write(start) != start.size() || !file_->flush())) {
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
