#include "core/records/exchange/TableExchange.h"

#include <QHash>
#include <QSet>

QString ImportPlan::Summary() const {
  QString summary = QStringLiteral("%1 added, %2 changed, %3 unchanged")
                        .arg(added.size())
                        .arg(changed.size())
                        .arg(unchanged);
  if (replace) summary += QStringLiteral(", %1 deleted").arg(deleted.size());
  return summary;
}

Result<void> CheckConfirmedDeletions(const ImportPlan& plan,
                                     const std::optional<QList<StoredTest>>& confirmed_deletions,
                                     const QString& store_name) {
  if (!confirmed_deletions) return {};
  QSet<std::int64_t> confirmed;
  for (const StoredTest& test : *confirmed_deletions) confirmed.insert(test.key);
  for (const StoredTest& test : plan.deleted) {
    if (confirmed.contains(test.key)) continue;
    return Fault{QStringLiteral("The test %1 changed while the import waited: test \"%2\" "
                                "would now be deleted too. Nothing was imported; run the "
                                "import again.")
                     .arg(store_name, test.record.CmdID)};
  }
  return {};
}

ImportPlan PlanImport(const QList<StoredTest>& stored, const QList<CommandRecord>& incoming,
                      bool replace) {
  ImportPlan plan;
  plan.replace = replace;
  QHash<QString, qsizetype> first_of_id;
  first_of_id.reserve(stored.size());
  // Walking back leaves the first in stored order: the one a seek at the station finds.
  for (qsizetype i = stored.size() - 1; i >= 0; --i) first_of_id[stored[i].record.CmdID] = i;

  QSet<qsizetype> matched;
  matched.reserve(incoming.size());
  for (const CommandRecord& test : incoming) {
    const auto found = first_of_id.constFind(test.CmdID);
    if (found == first_of_id.cend()) {
      plan.added.append(test);
      continue;
    }
    matched.insert(*found);
    const StoredTest& before = stored[*found];
    if (before.record == test) {
      ++plan.unchanged;
    } else {
      plan.changed.append({before, test});
    }
  }
  if (replace) {
    for (qsizetype i = 0; i < stored.size(); ++i) {
      if (!matched.contains(i)) plan.deleted.append(stored[i]);
    }
  }
  return plan;
}
