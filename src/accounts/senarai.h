#pragma once

#include "store/schema/connection.h"

#include <QString>
#include <QStringList>
#include <optional>

// The account screen's direct reads of bil_air, each one query over the window's own
// connection: the blocks of the rows for the stall-block list, and the go-to search.
namespace kelumbar::accounts {

// Gerai of the accounts in the order of adding, each run of consecutive accounts of one
// block given once (by its first account): enough for the stall-block list, which changes
// only where the block does. False with a Malay message on failure.
bool geraiRuns(store::Connection& connection, QStringList* gerai, QString* error);

// The hidden key of the first account whose Gerai, as store::blocks::key gives it (in upper case,
// blanks at its ends ignored), equals block (already so); no value when none does. False with a
// Malay message on failure.
bool firstOfBlock(store::Connection& connection, const QString& block, std::optional<qint64>* key,
                  QString* error);

} // namespace kelumbar::accounts
