/*
 * Keeps each board-index box's tooltip in step with its text, from a table copied in at
 * construction. Tooltip reads the text's leading number as a driver integer; an unreadable number,
 * a board the table lacks or a board of the default kind gets the plain tooltip.
 */
#include "ui/station/BoardTooltips.h"

#include <QLineEdit>
#include <optional>
#include <utility>

#include "core/loading/NumberReading.h"

BoardTooltips::BoardTooltips(const std::array<QLineEdit*, 3>& board_boxes, BoardTable table,
                             QObject* parent)
    : QObject(parent), table_(std::move(table)) {
  for (QLineEdit* box : board_boxes) {
    connect(box, &QLineEdit::textChanged, this, [this, box] { Update(box); });
    // Set at once, so a box that holds text before construction has its tooltip.
    Update(box);
  }
}

QString BoardTooltips::Tooltip(const BoardTable& table, const QString& board_text) {
  QString plain = QStringLiteral("Board Index");
  const std::optional<std::int16_t> board = ToDriverInteger(ReadLeadingNumber(board_text));
  const BoardTable::Entry* entry = board ? table.Find(*board) : nullptr;
  if (!entry || entry->kind == QLatin1String(BoardTable::kDefaultKind)) return plain;
  QString about = QStringLiteral("board %1: %2").arg(*board).arg(entry->kind);
  const QString& note = entry->setup.slot_note;
  // The kind's note is added only when it has one.
  if (!note.isEmpty()) about += QStringLiteral("; ") + note;
  return plain + QStringLiteral(" (") + about + QLatin1Char(')');
}

void BoardTooltips::Update(QLineEdit* box) { box->setToolTip(Tooltip(table_, box->text())); }
