#include "selection.h"

#include "blocks.h"
#include "money_sql.h"
#include "store/engine/dialect.h"
#include "store/operations/blocks.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QSqlQuery>
#include <QStringList>
#include <algorithm>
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
    if (store::dialect::onServer(db)) // the counter's own selection
        return exec(q, u"DELETE FROM \"%1\""_s.arg(t), err) &&
               (!store::kept::available(db) || store::kept::selectionEmptied(db, err));
    // Freed pages of the selection need not be overwritten with zeros: the same accounts
    // stand in bil_air. Overwriting them made emptying a large selection slow.
    return exec(q, u"PRAGMA secure_delete = FAST"_s, err) &&
           exec(q, u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(t), err) &&
           exec(q, u"DELETE FROM \"%1\""_s.arg(t), err) &&
           (!store::kept::available(db) || store::kept::selectionEmptied(db, err));
}

bool isLastPayment(const QString& field)
{
    return field.compare(u"BTRM", Qt::CaseInsensitive) == 0;
}

// Column list of the copy and the matching SELECT list, every field as the account holds it but
// the last payment, which the file's copy puts in the money format through the SQL function
// (a server's copy puts it so after, formatLastPayments); with the hidden column asal, the key
// of the account each row copies, where the file has it.
std::pair<QString, QString> copyColumns(const QSqlDatabase& db)
{
    QStringList cols, values;
    const store::Table& source = store::bilAir();
    const bool function = !store::dialect::onServer(db);
    for (const auto& f : store::bilAirAktif().fields) {
        if (source.indexOf(f.name) < 0)
            continue;
        const QString col = u"\"%1\""_s.arg(f.name);
        cols << col;
        values << (function && isLastPayment(f.name)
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

// The spellings of the block in bil_air, matched as the go-to matches it (blanks at the ends
// ignored, in upper case); read in a short read of its own before the store. No value (and the
// reason) when it cannot be read.
std::optional<QStringList> spellingsOf(const QSqlDatabase& db, const QString& block, QString* error)
{
    if (store::kept::available(db)) // the names of the blocks, by the index on Gerai
        return store::kept::namesMatching(db, block, error);
    QString why;
    const auto found = store::blocks::spellings(db, block, 0, &why);
    if (!found) {
        if (error)
            *error = store::storeFailure(QSqlError(why, why));
        return std::nullopt;
    }
    QStringList out;
    for (const auto& s : *found)
        out << s.text;
    return out;
}

} // namespace

bool emptySelection(store::Connection& conn, QString* error)
{
    return conn.write([](QSqlDatabase& db, QSqlError& err) { return emptyIn(db, err); }, error);
}

namespace {

// On a server: the last payments of the selection not yet in the money format put in it, as the
// file's SQL function puts them (a text that is no amount stays as it is). Those the program
// wrote are in it already and are not read.
bool formatLastPayments(QSqlDatabase& db, QSqlError& err)
{
    const QString& t = store::bilAirAktif().name;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT \"%1\", \"BTRM\" FROM \"%2\" WHERE \"BTRM\" = '-0.00' OR \"BTRM\" !~ "
                "'^-?(0|[1-9][0-9]{0,2}(,[0-9]{3})*)[.][0-9]{2}$'"_s.arg(store::kKey, t))) {
        err = q.lastError();
        return false;
    }
    QList<std::pair<qint64, QString>> changed;
    while (q.next()) {
        const QString stored = q.value(1).toString();
        const QString formatted = QString::fromUtf8(moneyOrSameUtf8(stored.toUtf8()));
        if (formatted != stored)
            changed.append({q.value(0).toLongLong(), formatted});
    }
    q.finish();
    if (changed.isEmpty())
        return true;
    QSqlQuery update(db);
    if (!update.prepare(u"UPDATE \"%1\" SET \"BTRM\" = ? WHERE \"%2\" = ?"_s.arg(t, store::kKey))) {
        err = update.lastError();
        return false;
    }
    for (const auto& [key, text] : std::as_const(changed)) {
        update.bindValue(0, text);
        update.bindValue(1, key);
        if (!update.exec()) {
            err = update.lastError();
            return false;
        }
    }
    return true;
}

// The copy of the accounts of a block, in every spelling given (every account when none is
// given), into the selection, in the caller's transaction.
bool copyIn(QSqlDatabase& db, const QStringList& spellings, QSqlError& err)
{
    const auto [cols, values] = copyColumns(db);
    QString sql = u"INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%4\""_s.arg(
        store::bilAirAktif().name, cols, values, store::bilAir().name);
    if (!spellings.isEmpty()) {
        QStringList marks(spellings.size(), u"?"_s);
        sql += u" WHERE \"Gerai\" IN (%1)"_s.arg(marks.join(u','));
    }
    sql += u" ORDER BY "_s + store::order::orderBy(db, store::bilAir());
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        err = q.lastError();
        return false;
    }
    for (const QString& spelt : spellings)
        q.addBindValue(spelt);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    if (store::dialect::onServer(db) && !formatLastPayments(db, err))
        return false;
    // The summary of the selection, from what the accounts keep; the rows of two spellings
    // interleave in the kept order, so their runs are read from the rows.
    if (!store::kept::available(db))
        return true;
    if (spellings.size() > 1)
        return store::kept::rebuildSelection(db, err);
    return store::kept::selectionCopied(
        db, spellings.isEmpty() ? std::nullopt : std::optional(spellings.first()), err);
}

// Every spelling of the block in bil_air as it is now, in the caller's transaction.
bool copyBlockIn(QSqlDatabase& db, const QString& block, QSqlError& err)
{
    QString why;
    const auto found = spellingsOf(db, block, &why);
    if (!found) {
        err = QSqlError(why, why);
        return false;
    }
    return found->isEmpty() || copyIn(db, *found, err);
}

bool moneyFunction(QSqlDatabase& db, QSqlError& err)
{
    // A server's copy formats the last payment after it (formatLastPayments).
    if (store::dialect::onServer(db) || registerMoneyFunction(db))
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
            // A block once, whichever of its spellings the rows carry.
            QStringList keys;
            while (q.next())
                if (blocks.isEmpty() || blocks.last() != q.value(0).toString())
                    if (const QString b = q.value(0).toString();
                        !keys.contains(store::blocks::key(b))) {
                        blocks << b;
                        keys << store::blocks::key(b);
                    }
            q.finish();
            any = !blocks.isEmpty();
            if (!any)
                return false;
            if (!emptyIn(db, err) || !moneyFunction(db, err))
                return false;
            for (const QString& b : std::as_const(blocks))
                if (!copyBlockIn(db, b, err))
                    return false;
            return true;
        },
        error);
    if (!any)
        return Salin::NoAccount;
    return copied ? Salin::Copied : Salin::Failed;
}

bool isSemua(const QString& block)
{
    return block.trimmed().compare(kSemua, Qt::CaseInsensitive) == 0;
}

Salin salin(store::Connection& conn, const QString& block, bool tambah, QString* error)
{
    if (block.trimmed().isEmpty())
        return Salin::NoAccount;
    QStringList spellings;
    if (!isSemua(block)) {
        const auto found = spellingsOf(conn.database(), block, error);
        if (!found)
            return Salin::Failed;
        if (found->isEmpty())
            return Salin::NoAccount;
        spellings = *found;
    }
    const bool copied = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            return (tambah || emptyIn(db, err)) && moneyFunction(db, err) &&
                   copyIn(db, spellings, err);
        },
        error);
    return copied ? Salin::Copied : Salin::Failed;
}

std::optional<bool> holdsBlock(const QSqlDatabase& db, const QString& block, QString* error)
{
    if (isSemua(block))
        return false;
    const QString wanted = store::blocks::key(block);
    if (store::kept::available(db)) { // the selection's runs, as "Lihat" kept them
        const auto runs = store::kept::selectionRuns(db, error);
        if (!runs)
            return std::nullopt;
        return std::any_of(runs->cbegin(), runs->cend(),
                           [&](const QString& g) { return store::blocks::key(g) == wanted; });
    }
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT DISTINCT COALESCE(\"Gerai\", '') FROM \"%1\""_s.arg(
            store::bilAirAktif().name))) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return std::nullopt;
    }
    bool held = false;
    while (!held && q.next())
        held = store::blocks::key(q.value(0).toString()) == wanted;
    q.finish();
    return held;
}

} // namespace kelumbar::reports
