#pragma once

#include <QString>

// The most characters of one value (a line read from a file, a typed ID) that a message repeats.
inline constexpr qsizetype kMessageValueLength = 120;

// A value as a message quotes it: whole when it is short; otherwise its start, a mark and its full
// length, so that a huge value never makes a huge message box or a slow one.
QString ShortForMessage(const QString& value, qsizetype max_length = kMessageValueLength);

// A message as it goes to a terminal (standard error): control characters other than line
// breaks and tabs, which a file can hold and a message can quote, are written as \xHH. A NUL
// would end the copy there, and an escape sequence would act on the terminal.
QString ForTerminal(const QString& message);
