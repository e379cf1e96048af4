// The texts of a reader transaction as the audit list and the audit log
// show them; the desktop program and the command line share them.
#pragma once

#include "Klx45Dll.h"

#include <QString>

#include <cstdint>

// "dd-mm-yy hh:mm:ss" printed from the transaction's numbers, whether or not
// they form a calendar date.
QString TransactionTimeText(const TTransactionRec& t);

// "0x" and the tag code as eight upper-case hexadecimal digits.
QString TagCodeText(std::uint32_t tag);

// One line of the audit log: time, channel, tag and event text separated by
// tabs, ended by CR LF.
QString AuditLogLine(const TTransactionRec& t, const QString& eventText);

// Appends one line to the audit log `fileName`; false when it was not
// written whole.
bool AppendAuditLogLine(const QString& fileName, const QString& line);
