#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QStringList>

// The texts of a SortedListBox, in the list's order: one string per row and nothing else, so
// that a hundred thousand tests cost little more than their IDs.
class SortedTextModel : public QAbstractListModel {
  Q_OBJECT
 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Replaces every row at once (one model reset).
  void Reset(QStringList sorted_texts);
  const QStringList& Texts() const { return texts_; }

 private:
  QStringList texts_;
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
  SortedTextModel* model_;
  bool program_selecting_ = false;
};
