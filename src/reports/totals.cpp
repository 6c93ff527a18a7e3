#include "totals.h"

#include "money_sql.h"
#include "store/engine/dialect.h"
#include "store/engine/sqlite_statement.h"
#include "store/figures/numbers.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

const QStringList& totalFields()
{
    // The export also relies on this order: it must match the amount columns of SelectionModel,
    // from Semasa to Bayaran.
    static const QStringList fields{u"Bil_semasa"_s, u"Tunggakan"_s, u"lain_lain"_s,
                                    u"Jumlah_perlu_bayar"_s, u"BTRM"_s};
    return fields;
}

void BlockTotals::add(const std::function<QString(const QString&)>& value)
{
    const QStringList& fields = totalFields();
    for (qsizetype i = 0; i < fields.size(); ++i)
        add(size_t(i), money::stored(value(fields[i])));
}

void BlockTotals::add(size_t i, const money::Read& amount)
{
    // An amount that cannot be read adds nothing to the sum. Only one that is too large marks the
    // field; other unreadable text leaves the total standing.
    if (!amount) {
        tooLarge[i] = tooLarge[i] || amount.why == money::Why::TooLarge;
        return;
    }
    // When the addition gives no result, the sum keeps its last value and the mark is set, so
    // shown gives a dash and not a partial total.
    const auto sum = money::add(sums[i], *amount);
    if (sum)
        sums[i] = *sum;
    else
        tooLarge[i] = true;
}

void BlockTotals::add(const BlockTotals& other)
{
    for (size_t i = 0; i < sums.size(); ++i) {
        // The amount is present here, so the reason beside it is not consulted. The other side's
        // mark has to be carried over separately, since its sum alone does not show that something
        // was left out.
        add(i, money::Read{other.sums[i], money::Why::NotANumber});
        tooLarge[i] = tooLarge[i] || other.tooLarge[i];
    }
}

QString BlockTotals::shown(size_t i) const
{
    return tooLarge[i] ? u"-"_s : money::text(sums[i]);
}

namespace {

// sumSelection on a server, through QtSql: the same rows, the same sums to the sen. The rows
// are fetched at once, so that no other read on the connection cuts the read off.
bool sumSelectionOnServer(const QSqlDatabase& db, const QString& name, BlockTotals* block,
                          BlockTotals* whole, QString* error)
{
    QStringList cols;
    for (const auto& f : totalFields())
        cols << u"\"%1\""_s.arg(f);
    const QString sql = whole ? u"SELECT %1, COALESCE(\"Gerai\", '') = ? FROM \"%2\""_s
                              : u"SELECT %1, TRUE FROM \"%2\" WHERE COALESCE(\"Gerai\", '') = ?"_s;
    QSqlQuery q(db);
    q.setForwardOnly(false);
    if (!q.prepare(sql.arg(cols.join(u','), store::bilAirAktif().name))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    q.addBindValue(name);
    if (!q.exec()) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    const int n = int(totalFields().size());
    while (q.next()) {
        const bool inBlock = block && q.value(n).toBool();
        for (int c = 0; c < n; ++c) {
            const money::Read amount = money::storedValue(q.value(c));
            if (inBlock)
                block->add(size_t(c), amount);
            if (whole)
                whole->add(size_t(c), amount);
        }
    }
    return true;
}

// Every row of the selection read once, straight from SQLite (a large selection has many rows,
// and each field is read once): those of the block into `block` when given, all of them into
// `whole` when given. Gerai is compared exactly (byte for byte); no value is the empty name.
bool sumSelection(const QSqlDatabase& db, const QString& name, BlockTotals* block,
                  BlockTotals* whole, QString* error)
{
    if (store::dialect::onServer(db))
        return sumSelectionOnServer(db, name, block, whole, error);
    QStringList cols;
    for (const auto& f : totalFields())
        cols << u"\"%1\""_s.arg(f);
    const QString sql = whole ? u"SELECT %1, COALESCE(\"Gerai\", '') = ?1 FROM \"%2\""_s
                              : u"SELECT %1, 1 FROM \"%2\" WHERE COALESCE(\"Gerai\", '') = ?1"_s;
    store::sqlite::Statement st(db, sql.arg(cols.join(u','), store::bilAirAktif().name).toUtf8());
    st.bind(1, name.toUtf8());
    const int n = int(totalFields().size());
    while (st.next()) {
        const bool inBlock = block && st.int64(n) != 0;
        for (int c = 0; c < n; ++c) {
            // The field is parsed from its bytes as read, with no QString made for each amount.
            const money::Read amount = money::stored(st.bytes(c));
            if (inBlock)
                block->add(size_t(c), amount);
            if (whole)
                whole->add(size_t(c), amount);
        }
    }
    // The loop also ends on a failure. The sums are then incomplete, and false makes the callers
    // drop them.
    if (!st.done()) {
        if (error)
            *error = st.failure();
        return false;
    }
    return true;
}

// The totals "Lihat" kept for a block of the selection: one read.
std::optional<BlockTotals> keptTotals(const QSqlDatabase& db, const QString& block, QString* error)
{
    const auto t = store::kept::selectionTotals(db, block, error);
    if (!t)
        return std::nullopt;
    BlockTotals out;
    out.sums = t->sums;
    out.tooLarge = t->tooLarge;
    return out;
}

} // namespace

std::optional<BlockTotals> blockTotals(const QSqlDatabase& db, const QString& block, QString* error)
{
    // Kept totals spare the walk over the rows, which grows with the selection.
    if (store::kept::available(db))
        return keptTotals(db, block, error);
    BlockTotals totals;
    if (!sumSelection(db, block, &totals, nullptr, error))
        return std::nullopt;
    return totals;
}

std::optional<Totals> blockAndWholeTotals(const QSqlDatabase& db, const QString& block,
                                          QString* error)
{
    Totals totals;
    if (store::kept::available(db)) {
        // The whole selection: the kept totals of each block it holds.
        const auto runs = store::kept::selectionRuns(db, error);
        // When the runs cannot be read, the second read is skipped, so the reason from the first
        // is not overwritten.
        const auto own = runs ? keptTotals(db, block, error) : std::nullopt;
        if (!own)
            return std::nullopt;
        totals.block = *own;
        QSet<QString> seen;
        for (const QString& name : *runs) {
            // A block can have several runs, while its kept totals cover all of them. For the runs
            // A, B, A the totals of A are added once; without this test they would count twice.
            if (seen.contains(name))
                continue;
            seen.insert(name);
            const auto t = keptTotals(db, name, error);
            if (!t)
                return std::nullopt;
            totals.whole.add(*t);
        }
        return totals;
    }
    // Both results come from one pass, so the block and the whole describe the same rows.
    if (!sumSelection(db, block, &totals.block, &totals.whole, error))
        return std::nullopt;
    return totals;
}

QStringList designCaptions()
{
    // The export cuts these at " :" to get its column headings, so that separator has to stay.
    return {u"Semasa : RM"_s, u"Tunggak : RM"_s, u"Lain-lain : RM"_s, u"Perlu Bayar : RM"_s,
            u"Bayaran : RM"_s};
}

QStringList totalCaptions(const BlockTotals& totals)
{
    QStringList out = designCaptions();
    // The amount or the dash follows the caption after a blank, as in "Semasa : RM -" for a total
    // that is too large.
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] += u' ' + totals.shown(size_t(i));
    return out;
}

} // namespace kelumbar::reports
