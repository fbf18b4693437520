#pragma once

#include <array>
#include <optional>

#include "core/records/RecordBinding.h"

class QLineEdit;
class MultiLineTextBox;

// The four text boxes of the main window bound to the main record view: they show its current
// record, and what is typed into them belongs to that record until the view stores it.
class BoundFields : public RecordBinding {
 public:
  // Instructions longer than this are shown in part, with a mark, and cannot be edited in the box:
  // a word-wrapped box takes seconds to lay out a megabyte without line breaks.
  static constexpr qsizetype kShownInstructionsLength = 10000;
  // A command line longer than this (put there by another tool: the box takes 100 characters
  // when typed) is likewise shown in part and read-only, and stored back as it is: a one-line
  // box lays out its whole text at once, which for millions of characters takes seconds and
  // hundreds of megabytes.
  static constexpr qsizetype kShownCommandLength = 1000;

  BoundFields(QLineEdit* test_id, QLineEdit* command0, QLineEdit* command1,
              MultiLineTextBox* instructions);

  void Show(const std::optional<CommandRecord>& record) override;
  std::map<QString, QString> ChangedFields() const override;
  CommandRecord Texts() const override;
  void MarkStored() override;

 private:
  // Texts as the boxes hold them: the multi-line box holds line feeds where the record holds CR LF.
  CommandRecord BoxTexts() const;

  QLineEdit* test_id_;
  QLineEdit* command0_;
  QLineEdit* command1_;
  MultiLineTextBox* instructions_;
  CommandRecord shown_;
  // Instructions too long to lay out in the box at once, kept whole while the box shows their
  // start: they reach the record store as they are, never as the box shows them.
  std::optional<QString> whole_instructions_;
  // The same for the two command lines.
  std::array<std::optional<QString>, 2> whole_commands_;
};
