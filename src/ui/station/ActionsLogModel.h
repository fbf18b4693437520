#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The actions log's lines, newest first: Load Test writes at the top, and the log is emptied only
// when the window loads.
class ActionsLogModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  void Prepend(const QString& line);
  void Clear();
  const QString& Line(int row) const { return lines_.at(row); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
  QVariant data(const QModelIndex& index, int role) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  QList<QString> lines_;  // a list that grows at its front without moving what it holds
};
