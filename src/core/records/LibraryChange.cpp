#include "core/records/LibraryChange.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace {

std::optional<LibraryChange::Kind> KindNamed(const QString& name) {
  if (name == QLatin1String("added")) return LibraryChange::Kind::kAdded;
  if (name == QLatin1String("changed")) return LibraryChange::Kind::kChanged;
  if (name == QLatin1String("deleted")) return LibraryChange::Kind::kDeleted;
  return std::nullopt;
}

// An import names the range of history rows it wrote; a range that cannot be one is read as a
// reload.
LibraryChange ImportRead(const QJsonObject& object, LibraryChange change) {
  const QJsonValue from = object.value(QLatin1String("from"));
  const QJsonValue to = object.value(QLatin1String("to"));
  if (!from.isDouble() || !to.isDouble()) return change;
  const auto first = static_cast<std::int64_t>(from.toDouble());
  const auto last = static_cast<std::int64_t>(to.toDouble());
  if (first < 1 || last < first) return change;
  change.kind = LibraryChange::Kind::kImported;
  change.history_from = first;
  change.history_to = last;
  return change;
}

}  // namespace

LibraryChange ReadLibraryChange(const QByteArray& payload, int session) {
  LibraryChange change;
  change.session = session;
  // An older library's trigger sends only the statement's name ("INSERT"): the station cannot
  // tell which test changed and reads them all.
  const QJsonDocument document = QJsonDocument::fromJson(payload);
  if (!document.isObject()) return change;
  const QJsonObject object = document.object();
  const QString op = object.value(QLatin1String("op")).toString();
  if (op == QLatin1String("import")) return ImportRead(object, change);
  const std::optional<LibraryChange::Kind> kind = KindNamed(op);
  const QJsonValue key = object.value(QLatin1String("key"));
  const QJsonValue id = object.value(QLatin1String("id"));
  if (!kind || !key.isDouble() || !(id.isString() || id.isNull())) return change;
  change.kind = *kind;
  change.key = static_cast<std::int64_t>(key.toDouble());
  // A test without an ID is listed as an empty item, as a full read lists it.
  change.id = id.toString();
  const QJsonValue was = object.value(QLatin1String("was"));
  if (was.isString() || was.isNull()) change.was = was.toString();
  return change;
}
