#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <memory>
#include <optional>

#include "core/bus/GpibStatus.h"

// The bus trace, GpibTrace.csv in the station folder: one row per driver call, of every kind of
// board, so that what went over the bus can be read back afterwards (a spreadsheet, or
// `column -s, -t`). RFC 4180 CSV in UTF-8 with CR LF records under the header
//   time,board,kind,call,address,count,data,ibsta,iberr,ibcnt,micros
// Each row is written whole and flushed when its call has returned, so a crash loses at most the
// call in progress; a trace cut off in the middle of a row gets its next row on a line of its own.
// A text cell that a spreadsheet would run as a formula (beginning with = + - @ tab or CR), or one
// beginning with an apostrophe, gets a leading apostrophe. Past the size limit the file becomes
// GpibTrace.1.csv (replacing an older one) and a new file begins. The trace is written only as a
// regular file of the folder, opened without following a link and without waiting: a link, FIFO,
// device or folder in its place is a trace that cannot be written. Such a trace never stops a
// load: the first problem of a run is kept for the operator, and rows are tried again at every
// call.
//
// Used on the bus worker thread alone.
class GpibTrace {
 public:
  static constexpr const char* kFileName = "GpibTrace.csv";
  static constexpr const char* kOldFileName = "GpibTrace.1.csv";
  static constexpr qint64 kSizeLimit = qint64{10} * 1024 * 1024;

  struct Row {
    QDateTime start;  // local time of the call's start
    int board = 0;
    QString kind;
    // SendIFC, Send, ibonl, or a bus tool's FindLstn, Receive, DevClear, ReadStatusByte
    QString call;
    std::optional<int> address;  // the calls to one instrument
    // Send: the bytes given; Receive: the bytes received. Their size is the count.
    std::optional<QByteArray> bytes;
    GpibStatus status;
    qint64 micros = 0;
  };

  // The trace in this folder.
  explicit GpibTrace(const QString& folder, qint64 size_limit = kSizeLimit);
  ~GpibTrace();
  GpibTrace(const GpibTrace&) = delete;
  GpibTrace& operator=(const GpibTrace&) = delete;

  void Append(const Row& row);
  // The first problem of the run, once; empty before it and after it was taken.
  QString TakeProblemToTell();

  // A Send's bytes as the data column shows them: Windows-1252 text, with backslash, CR, LF and
  // tab escaped as \\, \r, \n, \t, and other control bytes and the bytes Windows-1252 leaves
  // undefined as \xHH.
  static QString DataText(const QByteArray& bytes);
  // One record, CR LF included, before UTF-8 encoding.
  static QString RowText(const Row& row);

 private:
  bool Open();
  void Rotate();
  void Fail(const QString& what);

  QString path_;
  QString old_path_;
  qint64 size_limit_;
  std::unique_ptr<QFile> file_;
  QString problem_;
  bool told_ = false;
};
