#include "core/bus/BoardTable.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

#include "core/text/CodePage.h"
#include "core/text/TextFile.h"

namespace {

struct LineResult {
  int board = -1;
  std::optional<BoardTable::Entry> entry;
  QString problem;
};

QStringList TableLines(const QByteArray& bytes) {
  // Editors that save as UTF-8 (Notepad among them) may start the file with a byte order mark,
  // which is no part of the first line; the lines themselves are plain ASCII.
  const QByteArray kByteOrderMark = QByteArrayLiteral("\xEF\xBB\xBF");
  QString text =
      DecodeCodePage(bytes.startsWith(kByteOrderMark) ? bytes.mid(kByteOrderMark.size()) : bytes);
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text.split(QLatin1Char('\n'));
}

bool IsIgnored(const QString& trimmed) {
  return trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) ||
         trimmed.startsWith(QLatin1Char(';'));
}

const BoardKind* FindKind(const BoardKinds& kinds, const QString& name) {
  for (const BoardKind& kind : kinds) {
    if (kind.name == name) return &kind;
  }
  return nullptr;
}

QString KindNames(const BoardKinds& kinds) {
  QStringList names;
  for (const BoardKind& kind : kinds) names << kind.name;
  return names.join(QStringLiteral(", "));
}

int ReadBoardIndex(const QString& text) {
  if (text.size() != 1 || text[0] < u'0' || text[0] > u'9') return -1;
  return text[0].unicode() - u'0';
}

LineResult ReadLine(const QString& trimmed, const BoardKinds& kinds) {
  LineResult result;
  const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
  if (equals < 0) {
    result.problem = QStringLiteral(
                         "\"%1\" has no \"=\"; a line reads BOARD=KIND, for "
                         "example 0=simulated")
                         .arg(trimmed);
    return result;
  }
  const QString index_text = trimmed.left(equals).trimmed();
  result.board = ReadBoardIndex(index_text);
  if (result.board < 0) {
    result.problem =
        QStringLiteral("the board index \"%1\" is not a board from 0 to 9").arg(index_text);
    return result;
  }
  const QString rest = trimmed.mid(equals + 1).trimmed();
  const qsizetype blank = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
  const QString name = blank < 0 ? rest : rest.left(blank);
  const QString args = blank < 0 ? QString() : rest.mid(blank).trimmed();
  if (name.isEmpty()) {
    result.problem = QStringLiteral("board %1 has no kind after \"=\"; the kinds are %2")
                         .arg(result.board)
                         .arg(KindNames(kinds));
    return result;
  }
  const BoardKind* kind = FindKind(kinds, name);
  if (!kind) {
    result.problem =
        QStringLiteral("\"%1\" is not a board kind; the kinds are %2").arg(name, KindNames(kinds));
    return result;
  }
  if (kind->check) result.problem = kind->check(args);
  if (result.problem.isEmpty()) result.entry = BoardTable::Entry{*kind, args, 0};
  return result;
}

QString LineError(const QString& path, int line, const QString& problem) {
  return QStringLiteral("The board table %1, line %2: %3.")
      .arg(FullPath(path))
      .arg(line)
      .arg(problem);
}

}  // namespace

const BoardTable::Entry* BoardTable::Find(int board) const {
  if (board < 0 || board >= kBoards || !entries_[static_cast<std::size_t>(board)]) return nullptr;
  return &*entries_[static_cast<std::size_t>(board)];
}

QString BoardTable::KindName(int board) const {
  const Entry* entry = Find(board);
  return entry ? entry->kind.name : QString::fromLatin1(kDefaultKind);
}

void BoardTable::Set(int board, Entry entry) {
  entries_.at(static_cast<std::size_t>(board)) = std::move(entry);
}

BoardTableRead ReadBoardTable(const QString& path, const BoardKinds& kinds) {
  BoardTableRead read;
  if (!QFileInfo::exists(path)) {
    read.ok = true;
    return read;
  }
  const Result<QByteArray> file = ReadWholeFile(path);
  if (!file) {
    read.error = file.Error();
    return read;
  }
  const QStringList lines = TableLines(*file);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int line_number = static_cast<int>(i + 1);
    const QString trimmed = lines[i].trimmed();
    if (IsIgnored(trimmed)) continue;
    LineResult line = ReadLine(trimmed, kinds);
    if (line.problem.isEmpty() && read.table.IsListed(line.board)) {
      line.problem = QStringLiteral("board %1 is listed already on line %2")
                         .arg(line.board)
                         .arg(read.table.Find(line.board)->line);
    }
    if (!line.problem.isEmpty()) {
      read.error = LineError(path, line_number, line.problem);
      read.table = BoardTable();
      return read;
    }
    line.entry->line = line_number;
    read.table.Set(line.board, std::move(*line.entry));
  }
  read.ok = true;
  return read;
}
