#include "core/records/exchange/LibraryCsv.h"

#include <QHash>

#include "core/records/exchange/Csv.h"
#include "core/text/CodePage.h"

namespace library_csv {
namespace {

constexpr int kFieldCount = 4;

QStringList FieldNames() {
  QStringList names;
  for (const char* field : kCommandRecordFields) names << QLatin1String(field);
  return names;
}

QString Problem(int row, const QString& field, const QString& what) {
  return field.isEmpty() ? QStringLiteral("row %1: %2").arg(row).arg(what)
                         : QStringLiteral("row %1, field %2: %3").arg(row).arg(field, what);
}

// "U+2126 (Ω)": the code of the character at index, and the character itself where it can be
// shown.
QString CharacterName(const QString& text, qsizetype index) {
  char32_t code = text[index].unicode();
  qsizetype length = 1;
  if (text[index].isHighSurrogate() && index + 1 < text.size() &&
      text[index + 1].isLowSurrogate()) {
    code = QChar::surrogateToUcs4(text[index], text[index + 1]);
    length = 2;
  }
  QString name = QStringLiteral("U+%1").arg(
      QString::number(code, 16).toUpper().rightJustified(4, QLatin1Char('0')));
  if (!QChar::isPrint(code)) return name;
  return QStringLiteral("%1 (%2)").arg(name, text.mid(index, length));
}

// The problems of one field's text, and the warnings about it.
void CheckField(int row, int index, const QString& text, QStringList& problems,
                QStringList& warnings) {
  const QString field = QLatin1String(kCommandRecordFields[index]);
  const OutsideCodePage outside = FirstCharacterOutsideCodePage(text);
  if (outside.Found()) {
    problems << Problem(row, field,
                        QStringLiteral("the character %1 cannot be held by the station's code "
                                       "page, Windows-1252")
                            .arg(CharacterName(text, outside.position)));
    return;
  }
  const int limit = index == 0 ? kIdLimit : index == 3 ? kInstructionsLimit : kCommandLineLimit;
  if (text.size() <= limit) return;
  const QString what =
      QStringLiteral("%1 characters, more than the %2 its box takes").arg(text.size()).arg(limit);
  (index == 0 ? problems : warnings) << Problem(row, field, what);
}

}  // namespace

QByteArray Header() { return QByteArray(kHeader) + "\r\n"; }

QByteArray Row(const CommandRecord& test) {
  return csv::Record({test.CmdID, test.CommandDetail0, test.CommandDetail1, test.Instructions});
}

ReadResult Read(const QByteArray& bytes) {
  ReadResult result;
  Result<QList<csv::Row>> parsed = csv::Parse(bytes);
  if (!parsed) {
    // The old Windows station exports its tests in Windows-1252.
    result.problems << parsed.Error() + (parsed.Kind().Is(csv::Failure::kNotUtf8)
                                             ? QStringLiteral(" (a file in Windows-1252 can be "
                                                              "converted first: iconv -f "
                                                              "WINDOWS-1252 -t UTF-8)")
                                             : QString());
    return result;
  }
  if (parsed->isEmpty()) {
    result.problems << Problem(
        1, {},
        QStringLiteral("the file is empty: the header %1 is missing").arg(QLatin1String(kHeader)));
    return result;
  }
  if (parsed->front().fields != FieldNames()) {
    result.problems << Problem(1, {},
                               QStringLiteral("the header must be %1").arg(QLatin1String(kHeader)));
    return result;
  }
  QHash<QString, int> first_row_of;
  for (qsizetype i = 1; i < parsed->size(); ++i) {
    const csv::Row& row = (*parsed)[i];
    if (row.fields.size() != kFieldCount) {
      result.problems << Problem(row.number, {},
                                 QStringLiteral("%1 fields, where the header names %2")
                                     .arg(row.fields.size())
                                     .arg(kFieldCount));
      continue;
    }
    const qsizetype problems_before = result.problems.size();
    for (int f = 0; f < kFieldCount; ++f) {
      CheckField(row.number, f, row.fields[f], result.problems, result.warnings);
    }
    const QString& id = row.fields[0];
    if (id.isEmpty()) {
      result.problems << Problem(row.number, QStringLiteral("CmdID"),
                                 QStringLiteral("the ID is empty"));
    } else if (id.trimmed().isEmpty()) {
      // Such a test shows in the list as an empty line that nobody can pick out or type.
      result.problems << Problem(row.number, QStringLiteral("CmdID"),
                                 QStringLiteral("the ID holds only blanks"));
    } else if (const auto seen = first_row_of.constFind(id); seen != first_row_of.cend()) {
      result.problems << Problem(
          row.number, QStringLiteral("CmdID"),
          QStringLiteral("the ID \"%1\" is also on row %2").arg(id).arg(*seen));
    } else {
      first_row_of.insert(id, row.number);
    }
    if (result.problems.size() == problems_before) {
      result.tests.append({row.fields[0], row.fields[1], row.fields[2], row.fields[3]});
    }
  }
  if (!result.ok()) result.tests.clear();
  return result;
}

}  // namespace library_csv
