#include "receipt.h"

#include "store/engine/dialect.h"
#include "store/figures/numbers.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/settings.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using kelumbar::store::journal::Entry;

namespace kelumbar::receipts {

namespace {

// The columns of a receipt, its cancellation and, in a file that keeps them, the bank's
// transaction it posted.
QString columns(const QSqlDatabase& db)
{
    // Where the bank's table or the counter is absent, NULL takes the place of its columns, so the
    // positions that fromQuery() reads are the same for every file.
    const bool bank = store::dialect::hasTable(db, u"bayaran_bank"_s);
    const bool counter = store::journal::hasCounter(db);
    // The outer joins keep a receipt that has no cancellation or bank row. %1 and %3 are the
    // optional columns, %2 and %4 the joins they need, so each pair has to change together.
    return u"r.tahun, r.bilangan, r.sejarah, r.masa, r.turutan, r.\"No\", r.\"Gerai\", r.\"Nama\", "
           u"r.amaun, "
           "r.sebelum, r.baki, r.kod_hasil, r.pegawai, b.sejarah, b.masa, b.sebab, %1, %3 "
           "FROM resit r LEFT JOIN resit_batal b ON b.tahun = r.tahun AND b.bilangan = r.bilangan%2%4"_s
               .arg(bank ? u"k.id_bank, k.fail"_s : u"NULL, NULL"_s,
                    bank ? u" LEFT JOIN bayaran_bank k ON k.sejarah = r.sejarah"_s : QString(),
                    counter ? u"j.kaunter"_s : u"NULL"_s,
                    counter ? u" LEFT JOIN sejarah j ON j.id = r.sejarah"_s : QString());
}

Receipt fromQuery(const QSqlQuery& q)
{
    Receipt r = store::resit::fromRow(q);
    if (!q.value(13).isNull())
        r.batal =
            Cancellation{q.value(13).toLongLong(), q.value(14).toString(), q.value(15).toString()};
    if (!q.value(16).isNull())
        r.bank = store::resit::ThroughBank{q.value(16).toString(), q.value(17).toString()};
    r.kaunter = q.value(18).toString();
    return r;
}

// Appends to what `out` already holds; a caller that wants only the new rows clears it first, as
// issuedOn() does.
bool readAll(QSqlQuery& q, QList<Receipt>* out, QString* error)
{
    if (!q.exec()) {
        if (error)
            *error = store::storeFailure(q.lastError());
        return false;
    }
    while (q.next())
        out->append(fromQuery(q));
    return true;
}

} // namespace

QString shownTime(const QString& masa)
{
    const QDateTime t = QDateTime::fromString(masa, Qt::ISODate);
    return t.isValid() ? t.toString(u"dd/MM/yyyy HH:mm"_s) : masa;
}

std::optional<Receipt> issue(QSqlDatabase& db, qint64 entry, QSqlError& err)
{
    return store::resit::issue(db, entry, err);
}

store::Event paymentEvent()
{
    // A receipt that cannot be issued makes the callback return false, with `err` passed through
    // for the reason.
    return {store::journal::Kind::Bayaran, {}, [](QSqlDatabase& db, qint64 entry, QSqlError& err) {
                return issue(db, entry, err).has_value();
            }};
}

std::optional<Receipt> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT %1 WHERE r.sejarah = ?"_s.arg(columns(db)));
    q.addBindValue(entry);
    QList<Receipt> found;
    // Both cases give no value, but only a failed query writes to `error`; cancel() relies on that
    // to tell them apart.
    if (!readAll(q, &found, error) || found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool issuedOn(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<Receipt>* out,
              QString* error)
{
    // The times are local ISO texts: a day is the texts from its date to the next day's.
    QString sql = u"SELECT %1 WHERE true"_s.arg(columns(db));
    // The "WHERE true" lets either condition start with AND, whether or not the other one is
    // there.
    if (from.isValid())
        sql += u" AND r.masa >= ?"_s;
    // The upper end is exclusive: for a `to` of 2024-03-31 the bound is 2024-04-01, so a receipt
    // at 2024-03-31T23:59:59 is still found.
    if (to.isValid())
        sql += u" AND r.masa < ?"_s;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql + u" ORDER BY r.tahun, r.bilangan"_s);
    // The values are bound by position, so these tests must repeat the ones above in the same
    // order.
    if (from.isValid())
        q.addBindValue(from.toString(Qt::ISODate));
    if (to.isValid())
        q.addBindValue(to.addDays(1).toString(Qt::ISODate));
    out->clear();
    return readAll(q, out, error);
}

qint64 cancel(store::Connection& conn, const Entry& payment, const QString& reason, QString* error,
              std::optional<qint64> shownVersion)
{
    store::Accounts accounts(conn);
    const store::Stored s = accounts.cancelPayment(payment.id, reason, shownVersion);
    if (!s.ok() && error)
        *error = s.error;
    return s.ok() ? s.entry : 0;
}

} // namespace kelumbar::receipts
