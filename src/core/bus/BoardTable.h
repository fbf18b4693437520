#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/bus/BoardKind.h"

// What each board index 0 to 9 stands for, as the station file GpibBoards.ini says:
//
//   # comment (also ";")
//   0=linux-gpib
//   1=simulated absent=7,9
//
// Windows-1252 or plain ASCII, lines ended by CR LF or LF, blank lines ignored. A board that is
// not listed, and every board when the file is missing, is the linux-gpib board with that
// minor number, so that a station without the file works as it always has.
class BoardTable {
 public:
  static constexpr const char* kFileName = "GpibBoards.ini";
  static constexpr const char* kDefaultKind = "linux-gpib";
  static constexpr int kBoards = 10;

  struct Entry {
    QString kind;  // the kind's name
    QString args;  // as written
    int line = 0;
    BoardSetup setup;
  };

  // The board's line, or nothing for a board the table does not list (or an index beyond 9).
  const Entry* Find(int board) const;
  // The kind's name as the table gives it, or "linux-gpib".
  QString KindName(int board) const;
  bool IsListed(int board) const { return Find(board) != nullptr; }

  void Set(int board, Entry entry);

 private:
  std::array<std::optional<Entry>, kBoards> entries_;
};

// Reads the table from a file, looking each line's kind up among the kinds given: a missing file
// is an empty table. A malformed line makes the whole read fail: an unknown kind, a board index
// outside 0 to 9, a line without "=", a board listed twice, or arguments that the kind refuses.
// The failure names the file's full path, the line and what is wrong.
Result<BoardTable> ReadBoardTable(const QString& path, const BoardKinds& kinds);

// One board's entry from its kind and arguments, as a line of the table gives them.
Result<BoardTable::Entry> ReadBoardEntry(const BoardKind& kind, const QString& args, int line = 0);
