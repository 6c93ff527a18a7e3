#include "resit.h"

#include "journal.h"
#include "numbers.h"
#include "settings.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store::resit {

namespace {

// The total payable the payment found: where it did not change, what it left.
QString payableBefore(const journal::Entry& e)
{
    // A change that carries no earlier value is passed over, so such an entry also falls through
    // to the balance.
    for (const auto& c : e.changes())
        if (c.field.compare(u"Jumlah_perlu_bayar", Qt::CaseInsensitive) == 0 && c.before)
            return numbers::moneyOrSame(*c.before);
    return e.baki;
}

// Makes a null string an empty one: Qt binds a null QString as SQL NULL, an empty one as empty
// text.
QString text(const QString& t)
{
    return t.isNull() ? u""_s : t;
}

} // namespace

// Zeros fill the count up to six digits: 2025 and 42 give "2025/000042". A count above 999999 is
// written in full, with more digits.
QString number(int year, qint64 count)
{
    return u"%1/%2"_s.arg(year).arg(count, 6, 10, QChar(u'0'));
}

QString Receipt::number() const
{
    return resit::number(tahun, bilangan);
}

QDateTime Receipt::time() const
{
    return QDateTime::fromString(masa, Qt::ISODate);
}

bool lostOn(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<Lost>* out, QString* error)
{
    out->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file from before lost numbers were kept has none.
    if (!q.exec(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'resit_hilang'"_s) || !q.next())
        return true;
    q.finish();
    q.prepare(u"SELECT tahun, bilangan, masa, sandaran, dipulihkan FROM resit_hilang WHERE masa >= ? AND masa < ? "
              "ORDER BY tahun, bilangan"_s);
    q.addBindValue(from.toString(Qt::ISODate));
    q.addBindValue(to.addDays(1).toString(Qt::ISODate));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        out->append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString(), q.value(3).toString(),
                     q.value(4).toString()});
    return true;
}

Neighbours neighbours(const QSqlDatabase& db, int year, const QDate& from, const QDate& to, QString* error)
{
    Neighbours n;
    const QString start = from.toString(Qt::ISODate), end = to.addDays(1).toString(Qt::ISODate);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lost = q.exec(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'resit_hilang'"_s) && q.next();
    q.finish();
    QString sql = u"SELECT (SELECT MAX(b) FROM (SELECT MAX(bilangan) AS b FROM resit WHERE tahun = ? AND masa < ?"_s;
    if (lost)
        sql += u" UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ? AND masa < ?"_s;
    sql += u")), (SELECT MIN(b) FROM (SELECT MIN(bilangan) AS b FROM resit WHERE tahun = ? AND masa >= ?"_s;
    if (lost)
        sql += u" UNION ALL SELECT MIN(bilangan) FROM resit_hilang WHERE tahun = ? AND masa >= ?"_s;
    sql += u"))"_s;
    q.prepare(sql);
    for (int i = 0; i < (lost ? 2 : 1); ++i) {
        q.addBindValue(year);
        q.addBindValue(start);
    }
    for (int i = 0; i < (lost ? 2 : 1); ++i) {
        q.addBindValue(year);
        q.addBindValue(end);
    }
    if (!q.exec() || !q.next()) {
        if (error)
            *error = q.lastError().text();
        return n;
    }
    n.before = q.value(0).toLongLong();
    if (!q.value(1).isNull())
        n.after = q.value(1).toLongLong();
    return n;
}

qint64 highest(const QSqlDatabase& db, int year, QSqlError* err)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT MAX(b) FROM (SELECT MAX(bilangan) AS b FROM resit WHERE tahun = ? "
              "UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ?)"_s);
    q.addBindValue(year);
    q.addBindValue(year);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    // A file from before the lost numbers were kept.
    q.prepare(u"SELECT COALESCE(MAX(bilangan), 0) FROM resit WHERE tahun = ?"_s);
    q.addBindValue(year);
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    if (err)
        *err = q.lastError();
    return -1;
}

std::optional<Receipt> issue(QSqlDatabase& db, qint64 entry, QSqlError& err, const QString& pegawai)
{
    QString why;
    const auto e = entry ? journal::entry(db, entry, &why) : std::nullopt;
    if (!e) {
        const QString t =
            why.isEmpty() ? u"Bayaran ini tiada entri sejarah untuk resitnya."_s : why;
        err = QSqlError(t, t);
        return std::nullopt;
    }
    Receipt r;
    r.tahun = e->time().date().year();
    r.entry = e->id;
    r.account = e->account;
    r.masa = e->masa;
    r.no = e->no;
    r.gerai = e->gerai;
    r.nama = e->nama;
    r.amaun = e->bayaran;
    r.sebelum = payableBefore(*e);
    r.baki = e->baki;
    r.kodHasil = settings::value(db, kKodHasil);
    r.pegawai = pegawai.isEmpty() ? settings::value(db, kPegawai) : pegawai;

    const qint64 top = highest(db, r.tahun, &err);
    if (top < 0)
        return std::nullopt;
    r.bilangan = top + 1;
    QSqlQuery q(db);
    q.prepare(
        u"INSERT INTO resit (tahun, bilangan, sejarah, masa, turutan, \"No\", \"Gerai\", \"Nama\", "
        u"amaun, "
        "sebelum, baki, kod_hasil, pegawai) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    q.addBindValue(r.tahun);
    q.addBindValue(r.bilangan);
    q.addBindValue(r.entry);
    // An empty text is stored as one, not as no value.
    q.addBindValue(text(r.masa));
    q.addBindValue(r.account);
    for (const QString* t :
         {&r.no, &r.gerai, &r.nama, &r.amaun, &r.sebelum, &r.baki, &r.kodHasil, &r.pegawai})
        q.addBindValue(text(*t));
    if (!q.exec()) {
        err = q.lastError();
        return std::nullopt;
    }
    return r;
}

} // namespace kelumbar::store::resit
