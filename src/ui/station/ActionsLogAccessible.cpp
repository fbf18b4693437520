#include "ui/station/ActionsLogAccessible.h"

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QPoint>
#include <QWidget>
#include <utility>

#include "ui/station/ActionsLogView.h"

namespace {

QAccessibleInterface* MakeForLog(const QString& class_name, QObject* object) {
  if (class_name != QLatin1String("ActionsLogView")) return nullptr;
  auto* view = qobject_cast<ActionsLogView*>(object);
  return view != nullptr ? new ActionsLogAccessible(view) : nullptr;
}

}  // namespace

ActionsLogAccessible::ActionsLogAccessible(ActionsLogView* view)
    : QAccessibleWidget(view, QAccessible::List) {}

ActionsLogAccessible::~ActionsLogAccessible() {
  for (const QAccessible::Id id : std::as_const(lines_)) QAccessible::deleteAccessibleInterface(id);
}

void ActionsLogAccessible::Install() {
  static const bool installed = [] {
    QAccessible::installFactory(MakeForLog);
    return true;
  }();
  Q_UNUSED(installed);
}

ActionsLogView* ActionsLogAccessible::View() const {
  return static_cast<ActionsLogView*>(widget());
}

int ActionsLogAccessible::childCount() const { return View()->count(); }

QAccessibleInterface* ActionsLogAccessible::child(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  if (const auto kept = lines_.constFind(index); kept != lines_.cend()) {
    return QAccessible::accessibleInterface(*kept);
  }
  QAccessibleInterface* line = new ActionsLogLineAccessible(View(), index);
  lines_.insert(index, QAccessible::registerAccessibleInterface(line));
  return line;
}

int ActionsLogAccessible::indexOfChild(const QAccessibleInterface* child) const {
  const auto* line = dynamic_cast<const ActionsLogLineAccessible*>(child);
  if (line == nullptr || child->parent() != this) return -1;
  return line->Row();
}

QAccessibleInterface* ActionsLogAccessible::childAt(int x, int y) const {
  const ActionsLogView* view = View();
  const QModelIndex index = view->indexAt(view->viewport()->mapFromGlobal(QPoint(x, y)));
  return index.isValid() ? child(index.row()) : nullptr;
}

QAccessibleInterface* ActionsLogAccessible::focusChild() const {
  // The current line, whether the log has the focus or not, as for a stock list box.
  const QModelIndex current = View()->currentIndex();
  return current.isValid() ? child(current.row()) : nullptr;
}

ActionsLogLineAccessible::ActionsLogLineAccessible(ActionsLogView* view, int row)
    : view_(view), row_(row) {}

bool ActionsLogLineAccessible::isValid() const { return view_ && row_ < view_->count(); }

QWindow* ActionsLogLineAccessible::window() const {
  return view_ ? view_->window()->windowHandle() : nullptr;
}

QList<QPair<QAccessibleInterface*, QAccessible::Relation>> ActionsLogLineAccessible::relations(
    QAccessible::Relation /*match*/) const {
  return {};
}

QAccessibleInterface* ActionsLogLineAccessible::parent() const {
  return QAccessible::queryAccessibleInterface(view_);
}

QString ActionsLogLineAccessible::text(QAccessible::Text kind) const {
  if (kind != QAccessible::Name || !isValid()) return {};
  return view_->Line(row_);
}

QRect ActionsLogLineAccessible::rect() const {
  if (!isValid()) return {};
  const QRect shown = view_->visualRect(view_->model()->index(row_, 0));
  return {view_->viewport()->mapToGlobal(shown.topLeft()), shown.size()};
}

QAccessible::State ActionsLogLineAccessible::state() const {
  QAccessible::State state;
  if (!isValid()) {
    state.invalid = true;
    return state;
  }
  const QModelIndex index = view_->model()->index(row_, 0);
  state.selectable = true;
  state.focusable = true;
  state.selected = view_->selectionModel()->isSelected(index);
  state.focused = view_->currentIndex() == index;
  // A line is out of sight when no part of it lies within the log, frame included.
  state.invisible = !QRect(view_->mapToGlobal(QPoint(0, 0)), view_->size()).intersects(rect());
  return state;
}
