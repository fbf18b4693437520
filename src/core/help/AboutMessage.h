#pragma once

#include <QByteArray>
#include <QString>

// The project description file that the About box is built from, read afresh at every click.
inline constexpr const char* kProjectDescriptionFileName = "QuarvelTest.project";
// A description is a few dozen short key lines; a larger file is refused, and a box never grows
// beyond what a screen shows: longer lines and further lines are cut, with a mark.
inline constexpr qint64 kProjectDescriptionMaxBytes = qint64{64} * 1024;
inline constexpr qsizetype kAboutLineLength = 200;
inline constexpr int kAboutMaxLines = 40;

struct AboutMessage {
  QString title;  // empty when no line names a title
  QString text;   // each matching line followed by LF CR
};

// Builds the About box from the description file's bytes (8-bit text in the code page). A line
// that contains "Title" gives the title ("This Software " and the whole line; the last such line
// wins); a line is appended to the text once for each of the version keys it contains, in the
// keys' order. Keys match anywhere in the line, letter case significant. A line of more than
// kAboutLineLength characters is shown cut, and lines after the first kAboutMaxLines are counted
// in one closing line instead.
AboutMessage BuildAboutMessage(const QByteArray& description);

// The text as a message box shows it: each LF CR pair becomes one line break.
QString AboutBoxText(const QString& text);
