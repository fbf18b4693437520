#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>
#include <cstdint>
#include <vector>

// The texts of a SortedListBox: the texts as they were given, and the list's order over them,
// one number per row; nothing else, so that a hundred thousand tests cost little more than their
// IDs.
class SortedTextModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Replaces every row at once (one model reset): row r shows texts[order[r]].
  void Reset(QStringList texts, std::vector<std::uint32_t> order);
  // Adds one text as row (the rows from there on move down one).
  void Insert(qsizetype row, const QString& text);
  // Removes one row (the rows after it move up one).
  void Remove(qsizetype row);
  qsizetype size() const { return static_cast<qsizetype>(order_.size()); }
  const QString& Text(qsizetype row) const { return texts_.at(order_[static_cast<size_t>(row)]); }

 private:
  QStringList texts_;
  std::vector<std::uint32_t> order_;
};

// A list box that keeps its items in alphabetical order whatever the order in which they are
// added: letter case is ignored first and breaks ties only, as operators read a list. One item is
// selected at a time; rows are addressed by index, 0 at the top, -1 for none.
class SortedListBox : public QListView {
  Q_OBJECT
 public:
  explicit SortedListBox(QWidget* parent = nullptr);

  // Replaces all items at once, sorted in one pass (a hundred thousand tests list at once). No
  // item is selected afterwards.
  void SetItemsSorted(QStringList texts);
  void clear();
  // Adds one item where the order puts it (after any equal ones), or removes the first item
  // holding exactly this text (false when none does): the selection stays on its item, or goes
  // when that item is removed. Either is the program's choice, as ShowSelected is.
  void InsertItem(const QString& text);
  bool RemoveItem(const QString& text);

  int count() const;
  QString Text(int row) const;
  // The first row holding exactly this text, or -1.
  int RowOf(const QString& text) const;

  int currentRow() const;
  // Makes row current and the one selected item (-1 clears both), as the user's click would.
  void setCurrentRow(int row);
  int SelectedRow() const;
  // Selects the first row holding text (or nothing, when none does) and scrolls it into view. It
  // is the program's choice: ProgramIsSelecting() is true while the selection changes.
  void ShowSelected(const QString& text);
  bool ProgramIsSelecting() const { return program_selecting_; }

  QRect VisualRect(int row) const;
  void ScrollToRow(int row);

  static bool ComesBefore(const QString& a, const QString& b);

 private:
  // The first row whose text does not come before text (after: does come after it).
  int LowerBound(const QString& text) const;
  int UpperBound(const QString& text) const;

  SortedTextModel* model_;
  bool program_selecting_ = false;
};
