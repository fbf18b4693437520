#include "core/text/TextFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "core/text/CodePage.h"

QStringList SplitLines(const QByteArray& bytes) {
  QStringList lines;
  qsizetype start = 0;
  qsizetype i = 0;
  while (i < bytes.size()) {
    if (bytes[i] == '\r') {
      lines.append(DecodeCodePage(bytes.mid(start, i - start)));
      i += (i + 1 < bytes.size() && bytes[i + 1] == '\n') ? 2 : 1;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < bytes.size()) lines.append(DecodeCodePage(bytes.mid(start)));
  return lines;
}

std::optional<QByteArray> JoinLinesCrLf(const QStringList& lines) {
  QString text;
  for (const QString& line : lines) text += line + QStringLiteral("\r\n");
  return EncodeCodePage(text);
}

QString FullPath(const QString& path) { return QFileInfo(path).absoluteFilePath(); }

namespace {

QString KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return QStringLiteral("a folder");
  if (S_ISFIFO(mode)) return QStringLiteral("a FIFO (named pipe)");
  if (S_ISCHR(mode)) return QStringLiteral("a character device");
  if (S_ISBLK(mode)) return QStringLiteral("a block device");
  if (S_ISSOCK(mode)) return QStringLiteral("a socket");
  return QStringLiteral("not a plain file");
}

QString SystemError(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

Fault Failed(ReadFailure failure, const QString& error) { return Fault{error, failure}; }

Fault NotRegular(const QString& path, mode_t mode) {
  return Failed(ReadFailure::kNotRegular,
                QStringLiteral("The file %1 is not a regular file: it is %2.")
                    .arg(FullPath(path), KindOf(mode)));
}

// Closes the descriptor on every way out.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

QString LinkRefusal(const QString& path) {
  struct stat info {};
  if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return {};
  }
  return QStringLiteral(
             "The file %1 was not written: it is a symbolic link, and the station "
             "writes only regular files in its folder, never through a link. Nothing "
             "was written; remove the link to let the station write the file.")
      .arg(FullPath(path));
}

void RemoveStaleSaveFiles(const QString& folder, const QStringList& names) {
  const QDir dir(folder);
  for (const QString& name : names) {
    // QSaveFile's temporary file: the name, a dot and six random letters or digits.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QRegularExpression::escape(name) + QStringLiteral("\\.[A-Za-z0-9]{6}")));
    const QStringList found =
        dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | QDir::Hidden);
    for (const QString& entry : found) {
      if (pattern.match(entry).hasMatch()) QFile::remove(dir.filePath(entry));
    }
  }
}

QString NonRegularKind(const QString& path) {
  struct stat info {};
  if (::stat(QFile::encodeName(path).constData(), &info) != 0 || S_ISREG(info.st_mode)) return {};
  return KindOf(info.st_mode);
}

Result<QByteArray> ReadWholeFile(const QString& path, qint64 max_bytes) {
  const QByteArray name = QFile::encodeName(path);
  struct stat info {};
  // A look before the open: opening some devices has effects of its own.
  if (::stat(name.constData(), &info) != 0) {
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR) {
      return Failed(ReadFailure::kMissing,
                    QStringLiteral("The file %1 was not found.").arg(FullPath(path)));
    }
    return Failed(ReadFailure::kUnreadable, QStringLiteral("The file %1 could not be read: %2")
                                                .arg(FullPath(path), SystemError(error)));
  }
  if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode);
  // Non-blocking, so that a FIFO put in the file's place meanwhile cannot hold the open; the
  // descriptor's own kind is what counts from here on.
  const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.get() < 0 || ::fstat(file.get(), &info) != 0) {
    return Failed(ReadFailure::kUnreadable, QStringLiteral("The file %1 could not be read: %2")
                                                .arg(FullPath(path), SystemError(errno)));
  }
  if (!S_ISREG(info.st_mode)) return NotRegular(path, info.st_mode);
  const qint64 wanted = max_bytes + 1;  // one byte more tells a file over the limit
  QByteArray bytes(static_cast<qsizetype>(std::min<qint64>(wanted, info.st_size + 1)),
                   Qt::Uninitialized);
  qint64 got = 0;
  while (got < wanted) {
    if (got == bytes.size()) bytes.resize(static_cast<qsizetype>(std::min(wanted, got * 2 + 4096)));
    const ssize_t n =
        ::read(file.get(), bytes.data() + got, static_cast<size_t>(bytes.size() - got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      return Failed(ReadFailure::kUnreadable, QStringLiteral("The file %1 could not be read: %2")
                                                  .arg(FullPath(path), SystemError(errno)));
    }
    if (n == 0) break;
    got += n;
  }
  if (got > max_bytes) {
    return Failed(ReadFailure::kTooLarge,
                  QStringLiteral("The file %1 is larger than %2 bytes, the most the station reads "
                                 "from it.")
                      .arg(FullPath(path), QString::number(max_bytes)));
  }
  bytes.resize(static_cast<qsizetype>(got));
  return bytes;
}

Result<void> WriteWholeFile(const QString& path, const QByteArray& bytes) {
  // QSaveFile writes a link's target: a link placed in a shared folder would have the station
  // overwrite whatever file it points to.
  if (QString refusal = LinkRefusal(path); !refusal.isEmpty()) return Fault{refusal};
  // The new file is renamed over whatever the name stands for; a FIFO, a device or a folder there
  // (or behind a link) is not the station's file, and is left alone.
  const QString kind = NonRegularKind(path);
  if (!kind.isEmpty()) {
    return Fault{QStringLiteral("The file %1 could not be written: it is %2, not a regular "
                                "file. Nothing was written.")
                     .arg(FullPath(path), kind)};
  }
  const bool existed = QFileInfo::exists(path);
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    return Fault{QStringLiteral("The file %1 could not be written: %2. %3")
                     .arg(FullPath(path), file.errorString(),
                          existed ? QStringLiteral("The previous file was kept.")
                                  : QStringLiteral("No file was made."))};
  }
  // A link put in the file's place while the temporary file was being made is refused too; the
  // save file, never committed, removes its temporary file.
  if (QString refusal = LinkRefusal(path); !refusal.isEmpty()) return Fault{refusal};
  // The bytes wait in the file's buffer, and commit() renames even when writing them out fails
  // (a full disk): the flush is checked first, so that a half-written file never replaces the old.
  if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
    const QString outcome = existed ? QStringLiteral("The previous file was kept.")
                                    : QStringLiteral("No file was made.");
    return Fault{QStringLiteral("The file %1 could not be written: %2. %3")
                     .arg(FullPath(path), file.errorString(), outcome)};
  }
  return {};
}
