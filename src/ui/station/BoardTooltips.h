#pragma once

#include <QObject>
#include <array>

#include "core/bus/BoardTable.h"

class QLineEdit;

// Tells an operator which kind of board a slot uses, without opening the board table: when the
// board in a slot's board-index box is not a linux-gpib board, the box's tooltip adds the kind
// and the kind's note ("Board Index (board 0: simulated)"). Boards of linux-gpib keep the plain
// tooltip, so a station without a board table shows what it always has.
class BoardTooltips : public QObject {
  Q_OBJECT
 public:
  BoardTooltips(const std::array<QLineEdit*, 3>& board_boxes, BoardTable table, QObject* parent);

  // The board-index box's tooltip for the box's text.
  static QString Tooltip(const BoardTable& table, const QString& board_text);

 private:
  void Update(QLineEdit* box);

  BoardTable table_;
};
