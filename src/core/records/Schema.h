#pragma once

// The structure of a new test database: table Commands and its index CmdID. The station itself
// never creates these; the setup of a new station and the tests do.
inline constexpr const char* kCommandsSchemaSql =
    "CREATE TABLE Commands (CmdID TEXT, CommandDetail0 TEXT, CommandDetail1 TEXT, "
    "Instructions TEXT);\n"
    "CREATE INDEX CmdID ON Commands (CmdID);\n";
