#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "core/common/Result.h"
#include "core/common/StationFolder.h"
#include "core/text/CodePage.h"

class Dialogs;

// What the help editor decides, without its window: when the guide is read, when it may be
// written, the editor's title, and the question on closing. The editor renders each outcome and
// then has its refusal reported here, through Dialogs: a box names what is already shown (the
// locked text, the selected character).
//
// Unsaved edits are never thrown away behind the user's back: an activation reads the guide only
// while the text holds no unsaved edits, and closing with unsaved edits asks first. After the
// guide was refused (too large, or unreadable) the text does not hold the file, so it is locked
// and Save refuses to write it over the file until a load succeeds.
class GuideEditing {
 public:
  GuideEditing(Dialogs& dialogs, StationFolder station);

  // The file Save writes, as the editor names it: empty until the first activation, then the
  // guide's name.
  const QString& FileName() const { return file_name_; }
  // "Help Edit", then the guide's name once it is edited, then when it was last saved.
  const QString& Title() const { return title_; }
  // The last load was refused: the text is not the file's content and stays locked.
  bool Refused() const { return load_refused_; }

  // Whether the editor's text holds edits that are not saved, given that it was modified.
  bool HasUnsavedEdits(bool text_modified) const { return text_modified && !load_refused_; }

  // The outcome of an activation.
  struct Loaded {
    // The guide's lines to show; none when the text stays as it is: it holds unsaved edits (the
    // file is read again once they are saved or discarded), or the guide was refused.
    std::optional<QStringList> lines;
    // Failed when the guide was refused (too large, or unreadable): Refused() holds from now on.
    Result<void> read;
  };
  Loaded Load(bool text_modified);

  // The outcome of Save.
  struct Saved {
    Result<void> written;
    // Found() when a character the code page cannot hold kept the guide from being written: the
    // editor points it out.
    OutsideCodePage character;

    explicit operator bool() const { return written.Ok(); }
  };
  // Saves the text as the editor holds it (toRawText: paragraph and line separators end lines).
  // Once written, the title says when.
  Saved Save(const QString& raw_text);

  // Tells the user why the guide was not read, or not saved; nothing when it was.
  void Report(const Loaded& loaded) const;
  void Report(const Saved& saved) const;

  // What closing the editor does.
  enum class Closing {
    kClose,      // nothing unsaved: closes
    kSaveFirst,  // Yes: the editor saves, and closes only once the guide is written
    kDiscard,    // No: the edits are dropped, and the next activation reads the file
    kStayOpen,   // Cancel: the editor stays open with its edits
  };
  // Closing the editor; with unsaved edits the user is asked first.
  Closing Close(bool text_modified);

 private:
  Dialogs& dialogs_;
  StationFolder station_;
  QString file_name_;
  QString path_;  // the guide in the station folder
  QString title_;
  bool load_refused_ = false;
};
