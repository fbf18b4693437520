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

}  // namespace

LibraryChange ReadLibraryChange(const QByteArray& payload, int session) {
  LibraryChange change;
  change.session = session;
  // An older library's trigger sends only the statement's name ("INSERT"): the station cannot
  // tell which test changed and reads them all.
  const QJsonDocument document = QJsonDocument::fromJson(payload);
  if (!document.isObject()) return change;
  const QJsonObject object = document.object();
  const std::optional<LibraryChange::Kind> kind =
      KindNamed(object.value(QLatin1String("op")).toString());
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
