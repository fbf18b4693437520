#include "ui/toolkit/SortedListBox.h"

#include <QItemSelectionModel>
#include <algorithm>
#include <cstdint>
#include <vector>

int SortedTextModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

QVariant SortedTextModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= size()) return {};
  if (role == Qt::DisplayRole || role == Qt::EditRole) return Text(index.row());
  return {};
}

Qt::ItemFlags SortedTextModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
}

void SortedTextModel::Reset(QStringList texts, std::vector<std::uint32_t> order) {
  beginResetModel();
  texts_ = std::move(texts);
  order_ = std::move(order);
  endResetModel();
}

void SortedTextModel::Insert(qsizetype row, const QString& text) {
  beginInsertRows({}, static_cast<int>(row), static_cast<int>(row));
  order_.insert(order_.begin() + row, static_cast<std::uint32_t>(texts_.size()));
  texts_.append(text);
  endInsertRows();
}

void SortedTextModel::Remove(qsizetype row) {
  beginRemoveRows({}, static_cast<int>(row), static_cast<int>(row));
  // The last text takes the place of the one removed, so that no other text moves: only the
  // row that showed it is pointed at its new place.
  const std::uint32_t gone = order_[static_cast<size_t>(row)];
  const auto last = static_cast<std::uint32_t>(texts_.size() - 1);
  order_.erase(order_.begin() + row);
  if (gone != last) {
    texts_[gone] = std::move(texts_[last]);
    *std::find(order_.begin(), order_.end(), last) = gone;
  }
  texts_.removeLast();
  endRemoveRows();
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

// The order of ComesBefore, with a quick path for the ASCII letters of which test IDs are made:
// the general case-insensitive compare is called only where a character outside ASCII is met,
// on the whole texts, so both always agree.
bool SortsBefore(const QString& a, const QString& b) {
  const qsizetype common = std::min(a.size(), b.size());
  const QChar* x = a.constData();
  const QChar* y = b.constData();
  for (qsizetype i = 0; i < common; ++i) {
    const char16_t cx = x[i].unicode();
    const char16_t cy = y[i].unicode();
    if (cx == cy) continue;
    if (cx >= 0x80 || cy >= 0x80) return SortedListBox::ComesBefore(a, b);
    const char16_t fx = (cx >= u'A' && cx <= u'Z') ? cx + (u'a' - u'A') : cx;
    const char16_t fy = (cy >= u'A' && cy <= u'Z') ? cy + (u'a' - u'A') : cy;
    if (fx != fy) return fx < fy;
    // Same letter in another case: the first such difference decides, unless the texts differ
    // further on when folded.
    return SortedListBox::ComesBefore(a, b);
  }
  return a.size() < b.size();
}

// The first 16 characters of a text, folded, packed so that comparing two keys as numbers
// compares those characters in the order of SortsBefore; only for texts whose first 16 characters
// are ASCII. The sort then compares most texts by two numbers held side by side in memory, and
// reads the texts themselves only where the keys cannot tell.
struct SortKey {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint32_t index = 0;
  bool keyed = true;
};

SortKey KeyOf(const QString& text, std::uint32_t index) {
  SortKey key;
  key.index = index;
  const QChar* c = text.constData();
  for (qsizetype i = 0; i < 16; ++i) {
    std::uint64_t code = 0;  // the end of the text comes before any character
    if (i < text.size()) {
      const char16_t unit = c[i].unicode();
      if (unit >= 0x80) {
        key.keyed = false;
        return key;
      }
      code = 1u + ((unit >= u'A' && unit <= u'Z') ? unit + (u'a' - u'A') : unit);
    }
    std::uint64_t& half = i < 8 ? key.first : key.second;
    half = (half << 8) | code;
  }
  return key;
}

}  // namespace

bool SortedListBox::ComesBefore(const QString& a, const QString& b) {
  const int folded = QString::compare(a, b, Qt::CaseInsensitive);
  return folded != 0 ? folded < 0 : QString::compare(a, b, Qt::CaseSensitive) < 0;
}

void SortedListBox::SetItemsSorted(QStringList texts) {
  const auto count = static_cast<std::uint32_t>(texts.size());
  std::vector<SortKey> keys;
  keys.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) keys.push_back(KeyOf(texts.at(i), i));
  std::sort(keys.begin(), keys.end(), [&texts](const SortKey& a, const SortKey& b) {
    if (a.keyed && b.keyed) {
      if (a.first != b.first) return a.first < b.first;
      if (a.second != b.second) return a.second < b.second;
    }
    return SortsBefore(texts.at(a.index), texts.at(b.index));
  });
  // The list keeps the texts where they are and its order over them: no text moves.
  std::vector<std::uint32_t> order;
  order.reserve(count);
  for (const SortKey& key : keys) order.push_back(key.index);
  keys = {};
  model_->Reset(std::move(texts), std::move(order));
}

void SortedListBox::clear() { model_->Reset({}, {}); }

int SortedListBox::count() const { return model_->rowCount(); }

QString SortedListBox::Text(int row) const {
  return row >= 0 && row < count() ? model_->Text(row) : QString();
}

int SortedListBox::LowerBound(const QString& text) const {
  int low = 0;
  int high = count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (SortsBefore(model_->Text(middle), text)) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low;
}

int SortedListBox::UpperBound(const QString& text) const {
  int low = 0;
  int high = count();
  while (low < high) {
    const int middle = low + (high - low) / 2;
    if (SortsBefore(text, model_->Text(middle))) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

int SortedListBox::RowOf(const QString& text) const {
  // The order puts equal texts side by side, and only equal texts compare alike.
  const int row = LowerBound(text);
  return row < count() && model_->Text(row) == text ? row : -1;
}

void SortedListBox::InsertItem(const QString& text) {
  program_selecting_ = true;
  model_->Insert(UpperBound(text), text);
  program_selecting_ = false;
}

bool SortedListBox::RemoveItem(const QString& text) {
  const int row = RowOf(text);
  if (row < 0) return false;
  program_selecting_ = true;
  const bool was_selected = SelectedRow() == row;
  model_->Remove(row);
  // The view would make a neighbour current; the list shows no choice instead.
  if (was_selected) setCurrentRow(-1);
  program_selecting_ = false;
  return true;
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
