#pragma once

#include <QString>
#include <QStringList>

#include "core/common/Result.h"
#include "core/common/StationFolder.h"

// The help files of the station, found by name in its folder.
inline constexpr const char* kGuideFileName = "QuarvelHelp.txt";
inline constexpr const char* kHelpTopicFileName = "HelpModuleItem.ini";
inline constexpr const char* kHelpTopicLine = "*** Quarvel Test Guide ***";

// The editor opens a guide of at most this many bytes on disk. The viewer lists a guide of up to
// four times as much, room for one grown by hand beyond what the editor takes, and refuses a
// larger one: a guide is a page of text, and a file beyond that is no guide.
inline constexpr qint64 kEditableGuideBytes = 65000;
inline constexpr qint64 kViewableGuideBytes = qint64{4} * 65536;

// Reads the guide's lines; a failure's kind is a ReadFailure. A guide larger than max_bytes on disk
// is not read at all; one that is not a regular file (a folder, a FIFO, a device, also behind a
// link) fails. A missing guide reads as a guide without lines: the station ships one, but a station
// directory without it still opens the help windows, and a save creates it.
Result<QStringList> ReadGuide(const QString& path, qint64 max_bytes);

// Writes the guide's lines, each ended by CR LF; the lines must be held by the code page.
Result<void> WriteGuide(const QString& path, const QStringList& lines);

// Writes the station's help topic file: its one line followed by CR LF.
Result<void> WriteHelpTopicFile(const StationFolder& station);
