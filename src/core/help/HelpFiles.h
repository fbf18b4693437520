#pragma once

#include <QString>
#include <QStringList>

// The help files of the station, found by name in the working directory.
inline constexpr const char* kGuideFileName = "QuarvelHelp.txt";
inline constexpr const char* kHelpTopicFileName = "HelpModuleItem.ini";
inline constexpr const char* kHelpTopicLine = "*** Quarvel Test Guide ***";

// The editor opens a guide of at most this many bytes on disk; the viewer lists any guide.
inline constexpr qint64 kEditableGuideBytes = 65000;

struct GuideReadResult {
  enum class Outcome { kRead, kTooLarge, kFailed };
  Outcome outcome = Outcome::kFailed;
  QStringList lines;  // kRead: the guide's lines; none for a missing or empty guide
  QString error;      // kFailed: names the file and what went wrong
};

// Reads the guide's lines. A guide larger than max_bytes on disk (when max_bytes is not negative)
// is not read at all. A missing guide reads as a guide without lines: the station ships one, but a
// station directory without it still opens the help windows, and a save creates it.
GuideReadResult ReadGuide(const QString& path, qint64 max_bytes = -1);

// Writes the guide's lines, each ended by CR LF. Returns the error, or empty; the lines must be
// held by the code page.
QString WriteGuide(const QString& path, const QStringList& lines);

// Writes the help topic file: its one line followed by CR LF. Returns the error, or empty.
QString WriteHelpTopicFile();
