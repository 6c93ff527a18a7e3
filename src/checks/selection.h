#pragma once

#include "export/table.h"
#include "rules.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <optional>

// The checks before a batch of bills: every account of the selection (bil_air_aktif), its
// figures as the bill will print them, its past readings read from the journal by the account
// the row copies.
namespace kelumbar::checks {

// An account of the selection that a check names.
struct Listed
{
    qint64 row = 0; // turutan of the selection's row
    QString no, gerai, nama;
    Findings found;
    qint64 account = 0; // the account the row copies; 0 when it keeps none
};

// The checks 1 to 7 on every row of the selection, and whether the account a row copies changed
// after it was copied ("Berubah selepas Lihat"), the rows with something found in the
// selection's order. A row that keeps no account (copied by an older version of the program)
// is checked on its own figures only. None (and the reason) when the selection or the journal
// cannot be read.
std::optional<QList<Listed>> checkSelection(const QSqlDatabase& db, const Limits& limits,
                                            const QDate& today, QString* error = nullptr);

// The list as a table: the headings "No", "Gerai", "Nama", "Sebab", then one row per account.
exporting::Table listTable(const QList<Listed>& listed);

} // namespace kelumbar::checks
