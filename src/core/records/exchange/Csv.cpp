#include "core/records/exchange/Csv.h"

#include <QStringDecoder>

namespace csv {
namespace {

bool NeedsQuotes(const QByteArray& field) {
  for (const char c : field) {
    if (c == '"' || c == ',' || c == '\r' || c == '\n') return true;
  }
  return false;
}

// Reads records field by field; each field is collected as bytes and decoded once it ends.
class Parser {
 public:
  explicit Parser(const QByteArray& bytes) : bytes_(bytes) {
    if (bytes_.startsWith("\xEF\xBB\xBF")) pos_ = 3;
  }

  Result<QList<Row>> Run() {
    while (pos_ < bytes_.size() && error_.isEmpty()) ReadRecord();
    if (!error_.isEmpty()) return Fault(error_, error_kind_);
    return std::move(rows_);
  }

 private:
  void Fail(const QString& what, Failure kind = Failure::kMalformed) {
    if (!error_.isEmpty()) return;
    error_ = QStringLiteral("row %1: %2").arg(row_).arg(what);
    error_kind_ = kind;
  }

  void ReadRecord() {
    ++row_;
    Row row{row_, {}};
    while (true) {
      QString field;
      current_fields_ = row.fields.size();
      if (!ReadField(field)) return;
      row.fields << field;
      if (pos_ >= bytes_.size()) break;
      const char c = bytes_[pos_];
      if (c == ',') {
        ++pos_;
        continue;
      }
      if (c == '\n') {
        ++pos_;
        break;
      }
      // ReadField stops at a CR only when an LF follows.
      pos_ += 2;
      break;
    }
    rows_.append(std::move(row));
  }

  bool ReadField(QString& field) {
    QByteArray raw;
    if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
      ++pos_;
      while (true) {
        const qsizetype quote = bytes_.indexOf('"', pos_);
        if (quote < 0) {
          Fail(QStringLiteral("a quoted field is never closed: a quote is missing"));
          return false;
        }
        raw += bytes_.mid(pos_, quote - pos_);
        pos_ = quote + 1;
        if (pos_ < bytes_.size() && bytes_[pos_] == '"') {
          raw += '"';
          ++pos_;
          continue;
        }
        break;
      }
      if (!AtFieldEnd()) {
        Fail(QStringLiteral("text follows the closing quote of field %1").arg(FieldNumber()));
        return false;
      }
    } else {
      const qsizetype start = pos_;
      while (pos_ < bytes_.size() && !AtFieldEnd()) {
        const char c = bytes_[pos_];
        if (c == '"') {
          Fail(QStringLiteral("a quote inside field %1, which is not quoted").arg(FieldNumber()));
          return false;
        }
        if (c == '\r') {
          Fail(QStringLiteral("a CR that ends no line (CR LF) outside quotes"));
          return false;
        }
        ++pos_;
      }
      raw = bytes_.mid(start, pos_ - start);
    }
    return Decode(raw, field);
  }

  bool AtFieldEnd() const {
    if (pos_ >= bytes_.size()) return true;
    const char c = bytes_[pos_];
    if (c == ',' || c == '\n') return true;
    return c == '\r' && pos_ + 1 < bytes_.size() && bytes_[pos_ + 1] == '\n';
  }

  bool Decode(const QByteArray& raw, QString& field) {
    decoder_.resetState();
    field = decoder_(raw);
    if (decoder_.hasError()) {
      Fail(QStringLiteral("field %1 is not UTF-8 text").arg(FieldNumber()), Failure::kNotUtf8);
      return false;
    }
    return true;
  }

  int FieldNumber() const { return static_cast<int>(current_fields_) + 1; }

  const QByteArray& bytes_;
  qsizetype pos_ = 0;
  int row_ = 0;
  qsizetype current_fields_ = 0;
  QStringDecoder decoder_{QStringDecoder::Utf8, QStringDecoder::Flag::Stateless};
  QList<Row> rows_;
  QString error_;  // the first malformed row and what is wrong with it
  Failure error_kind_ = Failure::kMalformed;
};

}  // namespace

QByteArray Record(const QStringList& fields) {
  QByteArray record;
  for (qsizetype i = 0; i < fields.size(); ++i) {
    if (i > 0) record += ',';
    const QByteArray utf8 = fields[i].toUtf8();
    if (NeedsQuotes(utf8)) {
      record += '"';
      record += QByteArray(utf8).replace('"', "\"\"");
      record += '"';
    } else {
      record += utf8;
    }
  }
  record += "\r\n";
  return record;
}

Result<QList<Row>> Parse(const QByteArray& bytes) { return Parser(bytes).Run(); }

}  // namespace csv
