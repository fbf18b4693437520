#include "ui/toolkit/SortedListBox.h"

#include <QItemSelectionModel>

#include <algorithm>
#include <numeric>
#include <vector>

int SortedTextModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(texts_.size());
}

QVariant SortedTextModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= texts_.size()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return texts_.at(index.row());
  return {};
}

Qt::ItemFlags SortedTextModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void SortedTextModel::Reset(QStringList sorted_texts) {
  beginResetModel();
  texts_ = std::move(sorted_texts);
  endResetModel();
}

SortedListBox::SortedListBox(QWidget* parent)
    : QListView(parent), model_(new SortedTextModel(this)) {
  setModel(model_);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Every row is one line of text in the list's font: the view lays out any number of rows at
  // once instead of measuring each.
  setUniformItemSizes(true);
}

namespace {

// Simple case folding, one code point at a time: what a case-insensitive QString::compare does to
// each character before it compares them.
QString Folded(const QString& text) {
  QString folded;
  folded.reserve(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) {
    const QChar c = text.at(i);
    if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
      const char32_t code = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text.at(i + 1)));
      folded.append(QChar::highSurrogate(code));
      folded.append(QChar::lowSurrogate(code));
      ++i;
    } else {
      folded.append(c.toCaseFolded());
    }
  }
  return folded;
}

}  // namespace

bool SortedListBox::ComesBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void SortedListBox::SetItemsSorted(QStringList texts) {
  // Each text is folded once, and the sort compares folded texts as plain strings: the same order
  // as ComesBefore, without folding two texts at every comparison.
  std::vector<QString> folded;
  folded.reserve(static_cast<size_t>(texts.size()));
  for (const QString& text : texts) folded.push_back(Folded(text));
  std::vector<int> order(static_cast<size_t>(texts.size()));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    const int by_folded = QString::compare(folded[a], folded[b], Qt::CaseSensitive);
    if (by_folded != 0) return by_folded < 0;
    return QString::compare(texts[a], texts[b], Qt::CaseSensitive) < 0;
  });
  QStringList sorted;
  sorted.reserve(texts.size());
  for (const int i : order) sorted.append(std::move(texts[i]));
  model_->Reset(std::move(sorted));
}

void SortedListBox::clear() { model_->Reset({}); }

int SortedListBox::count() const { return model_->rowCount(); }

QString SortedListBox::Text(int row) const {
  return row >= 0 && row < count() ? model_->Texts().at(row) : QString();
}

int SortedListBox::RowOf(const QString& text) const {
  return static_cast<int>(model_->Texts().indexOf(text));
}

int SortedListBox::currentRow() const { return currentIndex().row(); }

void SortedListBox::setCurrentRow(int row) {
  const QModelIndex index = model_->index(row, 0);
  selectionModel()->setCurrentIndex(
      index, index.isValid() ? QItemSelectionModel::ClearAndSelect : QItemSelectionModel::Clear);
}

int SortedListBox::SelectedRow() const {
  const QModelIndexList selected = selectionModel()->selectedIndexes();
  return selected.isEmpty() ? -1 : selected.front().row();
}

void SortedListBox::ShowSelected(const QString& text) {
  program_selecting_ = true;
  const int row = RowOf(text);
  setCurrentRow(row);
  if (row >= 0) ScrollToRow(row);
  program_selecting_ = false;
}

QRect SortedListBox::VisualRect(int row) const { return visualRect(model_->index(row, 0)); }

void SortedListBox::ScrollToRow(int row) { scrollTo(model_->index(row, 0)); }
