#include "store/operations/selection.h"

#include "store/engine/dialect.h"
#include "store/operations/blocks.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "store/schema/schema.h"
#include "store/schema/versions.h"

#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace kelumbar::store::selection {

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
    const QString& t = bilAirAktif().name;
    QSqlQuery q(db);
    if (dialect::onServer(db)) // the counter's own selection
        return exec(q, u"DELETE FROM \"%1\""_s.arg(t), err) &&
               (!kept::available(db) || kept::selectionEmptied(db, err));
    // Freed pages of the selection need not be overwritten with zeros: the same accounts
    // stand in bil_air. Overwriting them made emptying a large selection slow.
    return exec(q, u"PRAGMA secure_delete = FAST"_s, err) &&
           exec(q, u"INSERT INTO \"%1\" DEFAULT VALUES"_s.arg(t), err) &&
           exec(q, u"DELETE FROM \"%1\""_s.arg(t), err) &&
           (!kept::available(db) || kept::selectionEmptied(db, err));
}

bool isLastPayment(const QString& field)
{
    return field.compare(u"BTRM", Qt::CaseInsensitive) == 0;
}

// Column list of the copy and the matching SELECT list, every field as the account holds it but
// the last payment, which the file's copy puts in the money format through the SQL function
// (a server's copy puts it so after, formatLastPayments); with the hidden column asal, the key
// of the account each row copies, where the file has it.
std::pair<QString, QString> copyColumns(const QSqlDatabase& db, const LastPayment& lastPayment)
{
    QStringList cols, values;
    const Table& source = bilAir();
    const bool function = !dialect::onServer(db);
    for (const auto& f : bilAirAktif().fields) {
        if (source.indexOf(f.name) < 0)
            continue;
        const QString col = u"\"%1\""_s.arg(f.name);
        cols << col;
        values << (function && isLastPayment(f.name) ? u"%1(%2)"_s.arg(lastPayment.function, col)
                                                     : col);
    }
    if (keepsCopySource(db)) {
        cols << u"\"%1\""_s.arg(kCopySource);
        values << u"\"%1\""_s.arg(kKey);
    }
    if (versionOf(db) >= kWritePathFromVersion) {
        cols << u"versi_asal"_s;
        values << u"versi"_s;
    }
    if (versionOf(db) >= kMetersFromVersion) { // the bill says an estimate is one
        cols << u"anggaran"_s;
        values << u"anggaran"_s;
    }
    return {cols.join(u','), values.join(u',')};
}

// On a server: the last payments of the selection not yet in the money format put in it, as the
// file's SQL function puts them (a text that is no amount stays as it is). Those the program
// wrote are in it already and are not read.
bool formatLastPayments(QSqlDatabase& db, const LastPayment& lastPayment, QSqlError& err)
{
    const QString& t = bilAirAktif().name;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT \"%1\", \"BTRM\" FROM \"%2\" WHERE \"BTRM\" = '-0.00' OR \"BTRM\" !~ "
                "'^-?(0|[1-9][0-9]{0,2}(,[0-9]{3})*)[.][0-9]{2}$'"_s.arg(kKey, t))) {
        err = q.lastError();
        return false;
    }
    QList<std::pair<qint64, QString>> changed;
    while (q.next()) {
        const QString stored = q.value(1).toString();
        const QString formatted = lastPayment.format(stored);
        if (formatted != stored)
            changed.append({q.value(0).toLongLong(), formatted});
    }
    q.finish();
    if (changed.isEmpty())
        return true;
    QSqlQuery update(db);
    if (!update.prepare(u"UPDATE \"%1\" SET \"BTRM\" = ? WHERE \"%2\" = ?"_s.arg(t, kKey))) {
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
bool copyIn(QSqlDatabase& db, const QStringList& spellings, const LastPayment& lastPayment,
            QSqlError& err)
{
    const auto [cols, values] = copyColumns(db, lastPayment);
    QString sql = u"INSERT INTO \"%1\" (%2) SELECT %3 FROM \"%4\""_s.arg(bilAirAktif().name, cols,
                                                                         values, bilAir().name);
    if (!spellings.isEmpty()) {
        QStringList marks(spellings.size(), u"?"_s);
        sql += u" WHERE \"Gerai\" IN (%1)"_s.arg(marks.join(u','));
    }
    sql += u" ORDER BY "_s + order::orderBy(db, bilAir());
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
    if (dialect::onServer(db) && !formatLastPayments(db, lastPayment, err))
        return false;
    // The summary of the selection, from what the accounts keep; the rows of two spellings
    // interleave in the kept order, so their runs are read from the rows.
    if (!kept::available(db))
        return true;
    if (spellings.size() > 1)
        return kept::rebuildSelection(db, err);
    return kept::selectionCopied(
        db, spellings.isEmpty() ? std::nullopt : std::optional(spellings.first()), err);
}

// Every spelling of the block in bil_air as it is now, in the caller's transaction.
bool copyBlockIn(QSqlDatabase& db, const QString& block, const LastPayment& lastPayment,
                 QSqlError& err)
{
    QString why;
    const auto found = spellingsOf(db, block, &why);
    if (!found) {
        err = QSqlError(why, why);
        return false;
    }
    return found->isEmpty() || copyIn(db, *found, lastPayment, err);
}

bool moneyFunction(QSqlDatabase& db, const LastPayment& lastPayment, QSqlError& err)
{
    // A server's copy formats the last payment after it (formatLastPayments).
    if (dialect::onServer(db) || lastPayment.add(db))
        return true;
    err = QSqlError(u"Fungsi format wang tidak dapat didaftarkan."_s,
                    u"Fungsi format wang tidak dapat didaftarkan."_s);
    return false;
}

} // namespace

std::optional<QStringList> spellingsOf(const QSqlDatabase& db, const QString& block, QString* error)
{
    if (kept::available(db)) // the names of the blocks, by the index on Gerai
        return kept::namesMatching(db, block, error);
    QString why;
    const auto found = blocks::spellings(db, block, 0, &why);
    if (!found) {
        if (error)
            *error = storeFailure(QSqlError(why, why));
        return std::nullopt;
    }
    QStringList out;
    for (const auto& s : *found)
        out << s.text;
    return out;
}

bool empty(Connection& conn, QString* error)
{
    return conn.write([](QSqlDatabase& db, QSqlError& err) { return emptyIn(db, err); }, error);
}

bool copy(Connection& conn, const QStringList& spellings, bool add, const LastPayment& lastPayment,
          QString* error)
{
    return conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            return (add || emptyIn(db, err)) && moneyFunction(db, lastPayment, err) &&
                   copyIn(db, spellings, lastPayment, err);
        },
        error);
}

Again copyAgain(Connection& conn, const LastPayment& lastPayment, QString* error)
{
    bool any = false;
    const bool copied = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QStringList found;
            QSqlQuery q(db);
            q.setForwardOnly(true);
            if (!q.exec(u"SELECT COALESCE(\"Gerai\", '') FROM \"%1\" ORDER BY \"%2\""_s.arg(
                    bilAirAktif().name, kKey))) {
                err = q.lastError();
                return false;
            }
            // A block once, whichever of its spellings the rows carry.
            QStringList keys;
            while (q.next())
                if (found.isEmpty() || found.last() != q.value(0).toString())
                    if (const QString b = q.value(0).toString(); !keys.contains(blocks::key(b))) {
                        found << b;
                        keys << blocks::key(b);
                    }
            q.finish();
            any = !found.isEmpty();
            if (!any)
                return false;
            if (!emptyIn(db, err) || !moneyFunction(db, lastPayment, err))
                return false;
            for (const QString& b : std::as_const(found))
                if (!copyBlockIn(db, b, lastPayment, err))
                    return false;
            return true;
        },
        error);
    if (!any)
        return Again::Empty;
    return copied ? Again::Copied : Again::Failed;
}

} // namespace kelumbar::store::selection
