#include "totals.h"

#include "money_sql.h"
#include "store/sqlite_handle.h"
#include "store/connection.h"
#include "store/kept.h"
#include "store/numbers.h"
#include "store/schema.h"

#include <QSqlError>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

const QStringList& totalFields()
{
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
    if (!amount) {
        tooLarge[i] = tooLarge[i] || amount.why == money::Why::TooLarge;
        return;
    }
    const auto sum = money::add(sums[i], *amount);
    if (sum)
        sums[i] = *sum;
    else
        tooLarge[i] = true;
}

void BlockTotals::add(const BlockTotals& other)
{
    for (size_t i = 0; i < sums.size(); ++i) {
        add(i, money::Read{other.sums[i], money::Why::NotANumber});
        tooLarge[i] = tooLarge[i] || other.tooLarge[i];
    }
}

QString BlockTotals::shown(size_t i) const
{
    return tooLarge[i] ? u"-"_s : money::text(sums[i]);
}

std::optional<BlockTotals> blockTotals(const QSqlDatabase& db, const QString& block, QString* error)
{
    // The totals "Lihat" kept for the selection: one read.
    if (store::kept::available(db)) {
        const auto t = store::kept::selectionTotals(db, block, error);
        if (!t)
            return std::nullopt;
        BlockTotals out;
        out.sums = t->sums;
        out.tooLarge = t->tooLarge;
        return out;
    }
    // Read straight from SQLite: a large block has many rows, and each field is read once.
    sqlite3* h = store::sqliteHandle(db);
    if (!h) {
        if (error)
            *error = u"Pangkalan data tidak dibuka."_s;
        return std::nullopt;
    }
    QStringList cols;
    for (const auto& f : totalFields())
        cols << u"\"%1\""_s.arg(f);
    // Gerai compared exactly (SQLite compares texts byte for byte); no value is the empty name.
    const QByteArray sql = u"SELECT %1 FROM \"%2\" WHERE COALESCE(\"Gerai\", '') = ?1"_s
                               .arg(cols.join(u','), store::bilAirAktif().name)
                               .toUtf8();
    const QByteArray name = block.toUtf8();
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &st, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
    BlockTotals totals;
    while (rc == SQLITE_OK || rc == SQLITE_ROW) {
        rc = sqlite3_step(st);
        if (rc != SQLITE_ROW)
            break;
        for (int c = 0; c < int(totals.sums.size()); ++c) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, c));
            const int n = sqlite3_column_bytes(st, c);
            totals.add(size_t(c), money::stored(QByteArrayView(p, n)));
        }
    }
    if (rc != SQLITE_DONE) {
        if (error)
            *error = store::storeFailure(QSqlError(QString::fromUtf8(sqlite3_errmsg(h)),
                                                   QString::fromUtf8(sqlite3_errmsg(h)),
                                                   QSqlError::StatementError, QString::number(rc)));
        sqlite3_finalize(st);
        return std::nullopt;
    }
    sqlite3_finalize(st);
    return totals;
}

QStringList designCaptions()
{
    return {u"Semasa : RM"_s, u"Tunggak : RM"_s, u"Lain-lain : RM"_s, u"Perlu Bayar : RM"_s,
            u"Bayaran : RM"_s};
}

QStringList totalCaptions(const BlockTotals& totals)
{
    QStringList out = designCaptions();
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i] += u' ' + totals.shown(size_t(i));
    return out;
}

} // namespace kelumbar::reports
