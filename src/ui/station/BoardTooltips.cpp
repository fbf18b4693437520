#include "ui/station/BoardTooltips.h"

#include <optional>
#include <utility>

#include "core/loading/NumberReading.h"
#include "ui/station/QuarvilTest.h"

BoardTooltips::BoardTooltips(QuarvilTest& window, BoardTable table)
    : QObject(&window), table_(std::move(table)) {
  for (const InterfaceSlot& slot : window.Slots()) {
    TextBox* box = slot.board_index;
    connect(box, &QLineEdit::textChanged, this, [this, box] { Update(box); });
    Update(box);
  }
}

QString BoardTooltips::Tooltip(const BoardTable& table, const QString& board_text) {
  QString plain = QStringLiteral("Board Index");
  const std::optional<std::int16_t> board = ToDriverInteger(ReadLeadingNumber(board_text));
  const BoardTable::Entry* entry = board ? table.Find(*board) : nullptr;
  if (!entry || entry->kind.name == QLatin1String(BoardTable::kDefaultKind)) return plain;
  QString about = QStringLiteral("board %1: %2").arg(*board).arg(entry->kind.name);
  const QString note = entry->kind.slot_note ? entry->kind.slot_note(entry->args) : QString();
  if (!note.isEmpty()) about += QStringLiteral("; ") + note;
  return plain + QStringLiteral(" (") + about + QLatin1Char(')');
}

void BoardTooltips::Update(TextBox* box) { box->setToolTip(Tooltip(table_, box->text())); }
