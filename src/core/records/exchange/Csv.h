#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "core/common/Result.h"

// CSV as RFC 4180 writes it: UTF-8, records ended by CR LF, a field quoted when it holds a
// quote, a comma, a CR or an LF, a quote inside a quoted field doubled. Everything else is
// written and read byte for byte: blanks at either end of a field belong to the field.
namespace csv {

// One record, ended by CR LF.
QByteArray Record(const QStringList& fields);

// One record of a CSV text and the row it stands on (the first record is row 1).
struct Row {
  int number = 0;
  QStringList fields;
};

// Why a CSV text could not be read.
enum class Failure {
  kMalformed,  // a record that is not CSV
  kNotUtf8,    // a field that is not UTF-8
};

// Reads a whole CSV text. Records end at CR LF or LF (a file that went through a tool that
// writes LF alone reads the same); a line end inside a quoted field belongs to the field. A UTF-8
// byte order mark at the start is skipped. Fails on text that is not UTF-8, a quote inside an
// unquoted field, text after a closing quote, a quoted field that never ends, or a CR that ends
// no line outside quotes. The failure names the first malformed row and what is wrong with it.
Result<QList<Row>> Parse(const QByteArray& bytes);

}  // namespace csv
