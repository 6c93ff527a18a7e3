#pragma once

#include "store/operations/accounts.h"
#include "store/schema/connection.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The readings of one stall block, a row for each account in kept order: what the grid "Bacaan
// Meter Mengikut Gerai" shows and what Enter in a row does. Every reading is one store of the
// write path, checked and billed as the account screen's "Bacaan Baru" bills it. No widgets.
namespace kelumbar::readings {

// The grid's columns, in order.
enum Column
{
    No,
    Nama,
    BacaanDahulu,
    TarikhDahulu,
    BacaanSemasa,
    Anggaran,
    Kegunaan,
    Caj,
    Jumlah,
    Digit,
    Semakan,
    kColumns
};
const QStringList& headings();

// A block of the list and the first account of each of its runs in kept order.
struct Run
{
    QString gerai;
    qint64 first = 0;
};
// The runs of every block, in kept order. No value (and the reason) when they cannot be read.
std::optional<QList<Run>> runs(store::Connection& conn, QString* error = nullptr);
// The blocks as the go-to lists them: each block once, in the order it first comes, compared
// as the go-to compares them (in upper case).
QStringList blockNames(const QList<Run>& runs);

// "sudah dibaca"
inline const QString kSudahDibaca = QStringLiteral("sudah dibaca");
// "bukan nombor"
inline const QString kBukanNombor = QStringLiteral("bukan nombor");

// The question before a reading below the previous one on a meter whose digits are known:
// "Meter berpusing? Kegunaan 15 (9990 ke 0005)". None when the reading is no such reading (not
// below, no digits, a real reading below an estimate that it corrects, no number).
std::optional<QString> rolloverQuestion(const store::Account& before, const QString& reading);

// A figure refused, as a row or a line of the import says it.
QString refusalText(const store::figures::Refusal& r);

// A question put to the clerk: true on "Ya".
using Ask = std::function<bool(const QString& title, const QString& text)>;
// Buttons of its own put to the clerk: the index of the one pressed, -1 when none was.
using Choose =
    std::function<int(const QString& title, const QString& text, const QStringList& buttons)>;

// "Bacaan lebih kecil daripada bacaan dahulu: tidak disimpan."
inline const QString kLebihKecil =
    QStringLiteral("Bacaan lebih kecil daripada bacaan dahulu: tidak disimpan.");
// The buttons offered for a reading below the previous one that is no rollover.
inline const QString kButangPembetulan = QStringLiteral("Pembetulan bacaan");
inline const QString kButangTukarMeter = QStringLiteral("Tukar Meter");
inline const QString kButangBatal = QStringLiteral("Batal");

// How a reading typed is to be taken: on which figures (the account as shown, or as it was before
// its last reading for a correction) and in which way, or not at all.
struct Taking
{
    enum class Then
    {
        Store,       // work it out on `before` in `way` (the store still refuses what it may not)
        Kept,        // the clerk said "Batal": nothing stored, the reading stays typed
        Refused,     // it cannot be stored in any way offered: `said` says why
        ChangeMeter, // the clerk said "Tukar Meter": that window, and the reading typed again after
    };
    Then then = Then::Store;
    store::Account before;
    store::figures::ReadingWay way;
    QString said;
};
// A reading below the one it follows (store::figures::below): "Meter berpusing?" when the meter's
// digits are known; else, or on "Tidak", the ways it may be stored: "Pembetulan bacaan" (the last
// reading replaced, when it may be and is not being replaced already), "Tukar Meter" or "Batal".
// A correction below the reading before the last one is asked about again, and refused when it is
// no rollover. Nothing is asked of any other reading, nor of one whose date is no date (the store
// refuses that first). `before` is the account the reading follows: `shown`, or the account
// before its last reading when `correcting`.
Taking takeReading(const QSqlDatabase& db, const store::Account& shown,
                   const store::Account& before, bool correcting, const QString& typed,
                   const QString& date, const QString& title, const Ask& ask, const Choose& choose);

// One account of the block and what its row says.
struct Row
{
    store::Account account; // as stored
    bool read = false;      // read in this cycle
    QString semakan;        // the row's finding, refusal or state
    bool warning = false;   // semakan is a finding or a refusal: red
    QString typed;          // a reading typed and not stored: the cell shows it
    // The reading typed found something: Enter again with the same text stores it with the
    // note, as the clerk answered the questions before (a reading below the previous one is
    // asked again: it is stored only as a rollover or a correction).
    bool found = false;
    bool replace = false, rollover = false;
    // The reading typed was stored with this id and its outcome is not known: Enter on the same
    // text stores it again with the id (never twice), another text waits until it is settled.
    QString unsettled;
    QString unsettledReading; // the reading so stored
    QString note;             // the note the reading was stored with
};

class Block
{
public:
    // Reads and stores on this connection.
    explicit Block(store::Connection& conn);
    ~Block();
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;

    // The accounts of the block (compared in upper case) in kept order, through its runs. False
    // (and the reason) when they cannot be read.
    bool load(const QString& block, const QList<Run>& runs, QString* error);
    // Every row read again from the store (another window may have changed them); what was
    // typed and not stored stays on the rows whose account did not change.
    bool reread(QString* error);
    const QString& block() const { return m_block; }

    // The date of the readings ("Tarikh Bacaan"): which rows are read in this cycle follows it.
    void setDate(const QDate& date);
    QDate date() const { return m_date; }
    QString dateText() const;

    const QList<Row>& rows() const { return m_rows; }
    int readCount() const;
    // "N daripada M akaun sudah dibaca"
    QString countText() const;
    // The text of a cell as the grid shows it.
    QString cell(int row, Column column) const;

    enum class Result
    {
        Nothing, // nothing typed
        Kept,    // the clerk said "Tidak": the reading stays typed, nothing stored
        Refused, // a text that is no number, a figure refused, a reading that cannot be replaced
        Found,   // the checks found something: nothing stored, the row says what
        Stored,
        Stale,       // another window changed the account: the row shows it as stored
        Failed,      // the database refused: `lastError`
        ChangeMeter, // a reading below the previous one, of a new meter: "Tukar Meter" first
    };
    // Enter in the row's "Bacaan Semasa" with `typed`: the reading stored as "Bacaan Baru"
    // stores it, or, on a row read in this cycle, after "Ganti bacaan itu?", as a correction.
    // A reading below the previous one goes as takeReading() says, `choose` offering the ways
    // (none: refused).
    Result enter(int row, const QString& typed, const Ask& ask, const Choose& choose = {});
    // "Anggaran" ticked: the row's estimated reading stored.
    Result estimate(int row);
    // The meter's digits typed into "Digit".
    Result digits(int row, const QString& typed);
    // What was typed and not stored put back (Escape).
    void clearTyped(int row);
    // A text typed into the row's reading, before Enter is taken.
    void setTyped(int row, const QString& typed);
    QString lastError() const { return m_error; }

    store::Accounts& accounts() { return m_accounts; }

private:
    Result finish(Row& r, const store::Stored& s);
    bool readRows(QList<Row>& rows, QString* error);
    void mark(Row& r) const;

    store::Connection& m_conn;
    store::Accounts m_accounts;
    QString m_block;
    QList<Run> m_runs;
    QDate m_date;
    int m_hari = 45; // the checks' day limit, as stored when the rows were last marked
    QList<Row> m_rows;
    QString m_error;
};

// The title of the questions of the grid.
inline const QString kTitle = QStringLiteral("Bacaan Meter Mengikut Gerai");

} // namespace kelumbar::readings
