#include "selection.h"

#include "blocks.h"
#include "money_sql.h"
#include "store/kept.h"
#include "store/order.h"
#include "store/schema.h"
#include "store/versions.h"

#include <QSqlQuery>
#include <QStringList>
#include <optional>

using namespace Qt::StringLiterals;

namespace kelumbar::reports {

namespace {

bool exec(QSqlQuery& q, const QString& sql, QSqlError& err)
{
    if (q.exec(sql))
        return true;
    err = q.lastError();
    return false;
}

bool emptyIn(QSqlDatabase& db, QSqlError& err)
{
    const QString& t = store::bilAirAktif().name;
    QSqlQuery q(db);
    // Freed pages of the selection need not be overwritten with zeros: the same accounts
    // stand in bil_air. Overwriting them made emptying a large selection slow.
    return exec(q, u"PRAGMA secure_delete = FAST"_s, err) &&
           exec(q, u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(t), err) &&
           exec(q, u"DELETE FROM \"%1\""_s.arg(t), err) &&
           (!store::kept::available(db) || store::kept::selectionEmptied(db, err));
}

// Column list of the copy and the matching SELECT list, every field as the account holds it
// (the last payment is put in the money format where it is shown); with the hidden column asal,
// the key of the account each row copies, where the file has it.
std::pair<QString, QString> copyColumns(const QSqlDatabase& db)
{
    QStringList cols, values;
    const store::Table& source = store::bilAir();
    const bool formatted = store::versionOf(db) < kRawLastPaymentFromVersion;
    for (const auto& f : store::bilAirAktif().fields) {
        if (source.indexOf(f.name) < 0)
            continue;
        const QString col = u"\"%1\""_s.arg(f.name);
        cols << col;
        values << (formatted && f.name.compare(u"BTRM", Qt::CaseInsensitive) == 0
                       ? u"%1(%2)"_s.arg(QLatin1StringView(kMoneyFunction), col)
                       : col);
    }
    if (store::keepsCopySource(db)) {
        cols << u"\"%1\""_s.arg(store::kCopySource);
        values << u"\"%1\""_s.arg(store::kKey);
    }
    if (store::versionOf(db) >= store::kWritePathFromVersion) {
        cols << u"versi_asal"_s;
        values << u"versi"_s;
    }
    if (store::versionOf(db) >= store::kMetersFromVersion) { // the bill says an estimate is one
        cols << u"anggaran"_s;
        values << u"anggaran"_s;
    }
    return {cols.join(u','), values.join(u',')};
}

// Whether bil_air holds an account of the block, compared exactly; read in a short read of
// its own before the store. No value (and the reason) when it cannot be read.
std::optional<bool> hasAccounts(const QSqlDatabase& db, const QString& block, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    bool ok =
        q.prepare(u"SELECT 1 FROM \"%1\" WHERE \"Gerai\" = ? LIMIT 1"_s.arg(store::bilAir().name));
    if (ok) {
        q.addBindValue(block);
        ok = q.exec();
    }
    if (!ok) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    const bool any = q.next();
    q.finish();
    return any;
}

} // namespace

bool emptySelection(store::Connection& conn, QString* error)
{
    return conn.write([](QSqlDatabase& db, QSqlError& err) { return emptyIn(db, err); }, error);
}

namespace {

// The copy of one block (every account for "Semua") into the selection, in the caller's
// transaction.
bool copyIn(QSqlDatabase& db, const QString& block, QSqlError& err)
{
    const auto [cols, values] = copyColumns(db);
    QString sql = u"INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%4\""_s.arg(
        store::bilAirAktif().name, cols, values, store::bilAir().name);
    if (block != kSemua)
        sql += u" WHERE \"Gerai\" = ?"_s;
    sql += u" ORDER BY "_s + store::order::orderBy(db, store::bilAir());
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        err = q.lastError();
        return false;
    }
    if (block != kSemua)
        q.addBindValue(block);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    // The summary of the selection, from what the accounts keep.
    return !store::kept::available(db) ||
           store::kept::selectionCopied(db, block == kSemua ? std::nullopt : std::optional(block),
                                        err);
}

bool moneyFunction(QSqlDatabase& db, QSqlError& err)
{
    if (registerMoneyFunction(db))
        return true;
    err = QSqlError(u"Fungsi format wang tidak dapat didaftarkan."_s,
                    u"Fungsi format wang tidak dapat didaftarkan."_s);
    return false;
}

} // namespace

Salin salinSemula(store::Connection& conn, QString* error)
{
    bool any = false;
    const bool copied = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QStringList blocks;
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(u"SELECT COALESCE(\"Gerai\", '') FROM \"%1\" ORDER BY \"%2\""_s.arg(
                    store::bilAirAktif().name, store::kKey))) {
                err = q.lastError();
                return false;
            }
            while (q.next())
                if (blocks.isEmpty() || blocks.last() != q.value(0).toString())
                    if (const QString b = q.value(0).toString(); !blocks.contains(b))
                        blocks << b;
            q.finish();
            any = !blocks.isEmpty();
            if (!any)
                return false;
            if (!emptyIn(db, err) || !moneyFunction(db, err))
                return false;
            for (const QString& b : std::as_const(blocks))
                if (!copyIn(db, b, err))
                    return false;
            return true;
        },
        error);
    if (!any)
        return Salin::NoAccount;
    return copied ? Salin::Copied : Salin::Failed;
}

Salin salin(store::Connection& conn, const QString& block, bool tambah, QString* error)
{
    if (block.isEmpty())
        return Salin::NoAccount;
    if (block != kSemua) {
        const auto any = hasAccounts(conn.database(), block, error);
        if (!any)
            return Salin::Failed;
        if (!*any)
            return Salin::NoAccount;
    }
    const bool copied = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            return (tambah || emptyIn(db, err)) && moneyFunction(db, err) && copyIn(db, block, err);
        },
        error);
    return copied ? Salin::Copied : Salin::Failed;
}

} // namespace kelumbar::reports
