#pragma once

#include "export/table.h"
#include "store/journal/journal.h"

#include <QDate>
#include <QSqlDatabase>
#include <optional>

// The statement of one account, read from the journal: its entries over a range of dates, the
// balance before them and after them. No widgets.
namespace kelumbar::history {

// The columns of a statement, in order.
enum Column
{
    Tarikh,       // when the entry was recorded
    TarikhBacaan, // a reading's own date, as typed with it
    Perkara,
    Bacaan,
    Kegunaan,
    Caj,
    Bayaran,
    Baki,
    kColumns
};
const QStringList& headings();

// The account a statement is of: as bil_air holds it, or as its last entry names it once it
// has been deleted.
struct Account
{
    qint64 key = 0;
    QString nama, no, gerai;
    bool deleted = false;
};
// No value when neither bil_air nor the journal knows the key, or (with `error`) when the
// database cannot be read.
std::optional<Account> accountOf(const QSqlDatabase& db, qint64 key, QString* error = nullptr);

struct Statement
{
    Account account;
    QDate from, to;
    QList<store::journal::Entry> entries; // of the range, oldest first
    // Of each entry, the date of the reading it took ("Tarikh_bacaan_semasa" as it left it);
    // empty for an entry that took no reading.
    QStringList readingDates;
    // The balance before the range: the Baki of the last entry before it; when the range starts
    // at the account's beginning, that of its first entry ("Baki awal" or "Akaun baru": the
    // account as the journal first saw it), or, for a first entry of another kind, the total
    // payable it found. Empty when the account has no entry up to the range's end.
    QString opening;

    // The Baki of the last entry of the range; the opening balance when there is none.
    QString closing() const;
    // The rows as the window shows them.
    exporting::Table table() const;
    // The row of entry i, its reading's date with it.
    exporting::Row rowAt(qsizetype i) const;
};

// Reads the statement of the range (both days included; an invalid date leaves that end open).
bool readStatement(const QSqlDatabase& db, const Account& account, const QDate& from,
                   const QDate& to, Statement* out, QString* error = nullptr);

// The first and last local dates of the account's entries; invalid dates when it has none.
std::pair<QDate, QDate> historySpan(const QList<store::journal::Entry>& entries);
// The local date of an entry as written.
QDate dateOf(const store::journal::Entry& entry);

// dd/MM/yyyy HH:mm of an entry's time as written (its own offset); the text itself when it
// is no time.
QString shownTime(const QString& masa);
exporting::Row row(const store::journal::Entry& entry, const QString& readingDate = {});

// Every field an entry changed, in the order of the account's fields, as
// "field: before → after"; "-" stands for a value that did not exist.
QStringList changeLines(const store::journal::Entry& entry);

} // namespace kelumbar::history
