#include "core/bus/BoardTable.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <utility>

#include "core/text/CodePage.h"
#include "core/text/TextFile.h"

namespace {

struct TableLine {
  int board = -1;
  BoardTable::Entry entry;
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

Result<TableLine> ReadLine(const QString& trimmed, const BoardKinds& kinds) {
  const qsizetype equals = trimmed.indexOf(QLatin1Char('='));
  if (equals < 0) {
    return Fault(QStringLiteral("\"%1\" has no \"=\"; a line reads BOARD=KIND, for example "
                                "0=simulated")
                     .arg(trimmed));
  }
  const QString index_text = trimmed.left(equals).trimmed();
  const int board = ReadBoardIndex(index_text);
  if (board < 0) {
    return Fault(
        QStringLiteral("the board index \"%1\" is not a board from 0 to 9").arg(index_text));
  }
  const QString rest = trimmed.mid(equals + 1).trimmed();
  const qsizetype blank = rest.indexOf(QRegularExpression(QStringLiteral("\\s")));
  const QString name = blank < 0 ? rest : rest.left(blank);
  const QString args = blank < 0 ? QString() : rest.mid(blank).trimmed();
  if (name.isEmpty()) {
    return Fault(QStringLiteral("board %1 has no kind after \"=\"; the kinds are %2")
                     .arg(board)
                     .arg(KindNames(kinds)));
  }
  const BoardKind* kind = FindKind(kinds, name);
  if (!kind) {
    return Fault(
        QStringLiteral("\"%1\" is not a board kind; the kinds are %2").arg(name, KindNames(kinds)));
  }
  ASSIGN_OR_RETURN(BoardTable::Entry entry, ReadBoardEntry(*kind, args));
  return TableLine{board, std::move(entry)};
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
  return entry ? entry->kind : QString::fromLatin1(kDefaultKind);
}

void BoardTable::Set(int board, Entry entry) {
  entries_.at(static_cast<std::size_t>(board)) = std::move(entry);
}

Result<BoardTable::Entry> ReadBoardEntry(const BoardKind& kind, const QString& args, int line) {
  ASSIGN_OR_RETURN(BoardSetup setup, kind.read(args));
  return BoardTable::Entry{kind.name, args, line, std::move(setup)};
}

Result<BoardTable> ReadBoardTable(const QString& path, const BoardKinds& kinds) {
  BoardTable table;
  if (!QFileInfo::exists(path)) return table;
  ASSIGN_OR_RETURN(const QByteArray file, ReadWholeFile(path));
  const QStringList lines = TableLines(file);
  for (qsizetype i = 0; i < lines.size(); ++i) {
    const int line_number = static_cast<int>(i + 1);
    const QString trimmed = lines[i].trimmed();
    if (IsIgnored(trimmed)) continue;
    Result<TableLine> line = ReadLine(trimmed, kinds);
    if (!line) return Fault(LineError(path, line_number, line.Error()));
    TableLine read = std::move(line).Value();
    if (const BoardTable::Entry* listed = table.Find(read.board)) {
      return Fault(LineError(path, line_number,
                             QStringLiteral("board %1 is listed already on line %2")
                                 .arg(read.board)
                                 .arg(listed->line)));
    }
    read.entry.line = line_number;
    table.Set(read.board, std::move(read.entry));
  }
  return table;
}
