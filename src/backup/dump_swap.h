#pragma once

#include "dump_restore.h"

#include <QString>

// The second half of a dump's restore: the database prepared from the dump takes the name of
// the server's, which is kept aside under another name.
namespace kelumbar::backup::dump {

// Swaps the prepared database in: this program's own presence lets go of the counters' lock,
// the lock is taken alone, and from the maintenance database the old database is renamed aside
// and the new one into its name (the server refuses a rename while anyone is connected to it, so
// no counter connecting meanwhile is left on a database renamed under it). The presence takes the
// lock again on the database now in place. False and the Malay reason; the new database is
// dropped then and the old one stays in place.
bool swap(const Prepared& prepared, QString* error);

} // namespace kelumbar::backup::dump
