#pragma once

#include "csv.h"
#include "export/table.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

// Readings from a file: every line matched with its account and checked before anything is
// stored, so that the clerk sees what each will do; then each line stored as its own reading.
// No widgets.
namespace kelumbar::readings {

// What a line of the file will do.
struct Planned
{
    enum class Status
    {
        Simpan,      // "akan disimpan"
        Semakan,     // the checks found something: stored only with "Simpan Juga", noted
        TiadaAkaun,  // "akaun tidak dijumpai" (or more than one account of that number)
        BukanNombor, // "bukan nombor"
        Berulang,    // "berulang dalam fail": the same account twice, neither stored
        SudahDibaca, // "sudah dibaca": the account has this reading already, or one this cycle
        Ditolak,     // refused as the store refuses it: a figure of the account, a reading below
                     // the previous one that is no rollover, a date that is no date
    };
    csv::Line line;
    Status status = Status::TiadaAkaun;
    QString keputusan;      // what will happen, as the preview says it
    store::Account account; // the account, as read when the file was planned
    QString date;           // the reading's date: the line's, else "Tarikh Bacaan"
    QString note;           // the finding seen, for the entry of a line stored with it
    bool rollover = false;  // below the previous reading on a meter whose digits are known
    bool stored = false;

    bool willStore(bool withFindings) const
    {
        return status == Status::Simpan || (withFindings && status == Status::Semakan);
    }
};

// Each line of the file matched and checked: its account by No and Gerai (the window's block
// where the file has no Gerai or the line leaves it empty), compared as the go-to compares
// blocks, and its date (the window's where the line has none). No value (and the reason) when
// the accounts cannot be read.
std::optional<QList<Planned>> plan(store::Connection& conn, const csv::File& file,
                                   const QString& block, const QDate& date,
                                   QString* error = nullptr);

// How many lines each button would store.
int countToStore(const QList<Planned>& plan, bool withFindings);

// Stores the lines marked to store ("Simpan Juga": those with findings too, noted), in the
// file's order, each as its own reading; the first that cannot be stored stops it.
struct ImportOutcome
{
    QList<int> stored;  // the file's lines stored
    int failedLine = 0; // the line that stopped it; 0 when none did
    QString error;
};
ImportOutcome storePlan(store::Accounts& accounts, QList<Planned>& plan, bool withFindings);
// What the clerk is told afterwards.
QString outcomeText(const ImportOutcome& outcome);

// The preview as a table: Baris, No, Gerai, Nama, Bacaan, Tarikh, Keputusan.
exporting::Table previewTable(const QList<Planned>& plan);

} // namespace kelumbar::readings
