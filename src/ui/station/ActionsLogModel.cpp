/*
 * Holds the log's lines newest first for the view. Prepend inserts at row zero between the insert
 * signals the view measures new rows from, and Clear goes through removeRows so the view hears of
 * the removal. The list is flat: an index with a parent has no rows.
 */
#include "ui/station/ActionsLogModel.h"

void ActionsLogModel::Prepend(const QString& line) {
  beginInsertRows(QModelIndex(), 0, 0);
  lines_.prepend(line);
  endInsertRows();
}

void ActionsLogModel::Clear() { removeRows(0, rowCount()); }

bool ActionsLogModel::removeRows(int row, int count, const QModelIndex& parent) {
  // A child index, a range past the end or a count of zero removes nothing and sends no signal;
  // Clear on an empty log asks for zero rows and returns false.
  if (parent.isValid() || row < 0 || count <= 0 || row + count > lines_.size()) return false;
  beginRemoveRows(QModelIndex(), row, row + count - 1);
  lines_.remove(row, count);
  endRemoveRows();
  return true;
}

int ActionsLogModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

QVariant ActionsLogModel::data(const QModelIndex& index, int role) const {
  if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
    return {};
  }
  if (role != Qt::DisplayRole && role != Qt::EditRole) return {};
  return lines_.at(index.row());
}

Qt::ItemFlags ActionsLogModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}
