#pragma once

#include <QString>
#include <cstdint>

#include "core/common/Result.h"

class PgConnection;

// The shape of a shared test library: table "Commands" with the generated key "CmdKey" that
// gives the natural order, the four text fields, index "CmdID", and the trigger that tells every
// listening station of each change (channel "Commands"): one notification per added, changed or
// deleted test naming it, as LibraryChange reads it, or "reload" for what cannot be named so.
namespace library_schema {

// The notification channel the trigger signals on.
inline constexpr const char* kChannel = "Commands";
// The first half of the advisory lock key under which stations add IDs one at a time.
inline constexpr int kAddLockClass = 0x51545354;

// What keeps the library from being used as it is, as the end of a sentence that starts with
// the library's name ("has no table "Commands"."), empty when nothing does. With
// missing_parts_allowed, a library without table, index or trigger passes (the setup adds them);
// a table of another shape never does.
Result<QString> Difference(PgConnection& connection, bool missing_parts_allowed);

// Creates whatever of table, key, index, trigger and change history (table "CommandsHistory" and
// the triggers that keep it unchanged) is missing, in one transaction, so that
// running it again changes nothing. A "Commands" table of another shape is refused and left as
// it was.
Result<void> Create(PgConnection& connection);

// Whether the library's triggers name each change (a library made by an older setup has one that
// only says that something changed).
Result<bool> NoticesAreCurrent(PgConnection& connection);
// Replaces older triggers by the ones that name each change, in a transaction of its own; nothing
// when they are current. Fails when the role may not (only the function's owner may).
Result<void> RenewNotices(PgConnection& connection);

// For a change of many tests in the transaction open on connection (an import): the triggers
// send nothing for its rows. Returns the last row of the change history before the change (0
// where there is none), for AnnounceWholeLibraryChange.
Result<std::int64_t> MarkWholeLibraryChange(PgConnection& connection);
// After the change, before its commit: its commit sends one notification for it. It names the
// change history's rows the change wrote ({"op":"import","from":F,"to":T}) when they are all
// its own and follow history_before, so that stations read only those; otherwise "reload".
Result<void> AnnounceWholeLibraryChange(PgConnection& connection, std::int64_t history_before);

}  // namespace library_schema
