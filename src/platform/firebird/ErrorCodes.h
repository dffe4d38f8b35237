#pragma once
// The server's error numbers the program tells apart, and the category each one
// gives an fb::Error. The only place that knows Firebird's numbers by name.

#include "platform/error/Error.h"

#include <cstdint>
#include <vector>

namespace velmora::fb::codes {

inline constexpr std::intptr_t badDbFormat = 335544323;       // not a database file
inline constexpr std::intptr_t convertError = 335544334;      // conversion error from string
inline constexpr std::intptr_t deadlock = 335544336;          // update conflicts with a concurrent update
inline constexpr std::intptr_t ioError = 335544344;           // file missing or unreadable
inline constexpr std::intptr_t lockConflict = 335544345;      // lock conflict on no wait transaction
inline constexpr std::intptr_t noPrivilege = 335544352;       // no permission for an operation
inline constexpr std::intptr_t systemRequest = 335544373;     // operating system directive failed
inline constexpr std::intptr_t unavailable = 335544375;       // unavailable database
inline constexpr std::intptr_t wrongOds = 335544379;          // an on-disk structure this engine does not open
inline constexpr std::intptr_t updateConflict = 335544451;    // update conflicts with concurrent update
inline constexpr std::intptr_t login = 335544472;             // user name and password are not defined
inline constexpr std::intptr_t lockTimeout = 335544510;       // lock time-out on wait transaction
inline constexpr std::intptr_t fieldUnknown = 335544578;      // column unknown
inline constexpr std::intptr_t relationUnknown = 335544580;   // table unknown
inline constexpr std::intptr_t procedureUnknown = 335544581;  // procedure unknown
inline constexpr std::intptr_t networkError = 335544721;      // unable to complete network request
inline constexpr std::intptr_t netConnectError = 335544722;   // failed to establish a connection
inline constexpr std::intptr_t readOnlyDatabase = 335544765;  // attempted update on a read-only database
inline constexpr std::intptr_t badConnString = 335544972;     // a file name Firebird cannot take
inline constexpr std::intptr_t alreadyOpened = 335545107;     // the file is held by an engine of another mode
inline constexpr std::intptr_t shutdown = 335544528;          // database shut down
inline constexpr std::intptr_t connLost = 335544648;          // connection lost to pipe server
inline constexpr std::intptr_t netReadError = 335544726;      // error reading data from the connection
inline constexpr std::intptr_t netWriteError = 335544727;     // error writing data to the connection
inline constexpr std::intptr_t lostDbConnection = 335544741;  // connection lost to database
inline constexpr std::intptr_t cancelled = 335544794;         // operation was cancelled
inline constexpr std::intptr_t attShutdown = 335544856;       // connection shut down
// Backup and restore (gbak's own numbers, 336330752 on).
inline constexpr std::intptr_t gbakFirst = 336330752;
inline constexpr std::intptr_t gbakLast = 336331775;
inline constexpr std::intptr_t gbakDbExists = 336330766;     // the database to restore already exists
inline constexpr std::intptr_t gbakUnexpEof = 336330802;     // unexpected end of file on the backup
inline constexpr std::intptr_t gbakOpenBackup = 336330817;   // cannot open backup file
inline constexpr std::intptr_t gbakOpenError = 336330818;    // cannot open a file
inline constexpr std::intptr_t gbakReadError = 336330972;    // read error on the backup
inline constexpr std::intptr_t gbakWriteError = 336330973;   // write error on the backup
inline constexpr std::intptr_t gbakCorrupt = 336331019;      // backup file corrupt
inline constexpr std::intptr_t gbakInvalidData = 336331094;  // invalid data in the backup

}  // namespace velmora::fb::codes

namespace velmora::fb {

// The category of a failing status from all its numbers (the first decisive one wins);
// Database when none of them is known.
ErrorCategory errorCategory(const std::vector<std::intptr_t>& codes);

// Whether the failure means that another transaction holds the rows, or that the
// database or the user may not write: the caller may go on without writing.
bool isWriteRefusal(const std::vector<std::intptr_t>& codes);

// Whether the failure means the connection is gone (lost, shut down or cancelled):
// nothing more can be done on it.
bool isConnectionGone(const std::vector<std::intptr_t>& codes);

}  // namespace velmora::fb
