#include "store/operations/resit.h"

#include "store/engine/dialect.h"
#include "store/figures/numbers.h"
#include "store/journal/journal.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store::resit {

namespace {

// The total payable the payment found: where it did not change, what it left.
QString payableBefore(const journal::Entry& e)
{
    for (const auto& c : e.changes())
        if (c.field.compare(u"Jumlah_perlu_bayar", Qt::CaseInsensitive) == 0 && c.before)
            return numbers::moneyOrSame(*c.before);
    return e.baki;
}

QString text(const QString& t)
{
    return t.isNull() ? u""_s : t;
}

} // namespace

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

bool lostOn(const QSqlDatabase& db, const QDate& from, const QDate& to, QList<Lost>* out,
            QString* error)
{
    out->clear();
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // A file from before lost numbers were kept has none.
    if (!dialect::hasTable(db, kLost))
        return true;
    q.prepare(u"SELECT tahun, bilangan, masa, sandaran, dipulihkan FROM resit_hilang WHERE masa >= "
              u"? AND masa < ? "
              "ORDER BY tahun, bilangan"_s);
    q.addBindValue(from.toString(Qt::ISODate));
    q.addBindValue(to.addDays(1).toString(Qt::ISODate));
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return false;
    }
    while (q.next())
        out->append({q.value(0).toInt(), q.value(1).toLongLong(), q.value(2).toString(),
                     q.value(3).toString(), q.value(4).toString()});
    return true;
}

Neighbours neighbours(const QSqlDatabase& db, int year, const QDate& from, const QDate& to,
                      QString* error)
{
    Neighbours n;
    const QString start = from.toString(Qt::ISODate), end = to.addDays(1).toString(Qt::ISODate);
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool lost = dialect::hasTable(db, kLost);
    const QString byTime = dialect::indexedBy(db, u"resit_masa"_s);
    // Numbers follow the times they were issued at: the last number before the day and the first
    // after it, each one step of the index of times, within the year's own times.
    const QString yearStart = QDate(year, 1, 1).toString(Qt::ISODate),
                  yearEnd = QDate(year + 1, 1, 1).toString(Qt::ISODate);
    QString sql = u"SELECT (SELECT MAX(b) FROM (SELECT (SELECT bilangan FROM resit%1 WHERE tahun = "
                  u"? AND masa >= ? "
                  "AND masa < ? ORDER BY masa DESC LIMIT 1) AS b"_s.arg(byTime);
    if (lost)
        sql += u" UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ? AND masa < ?"_s;
    sql += u") m), (SELECT MIN(b) FROM (SELECT (SELECT bilangan FROM resit%1 WHERE tahun = ? AND "
           u"masa >= ? AND masa < ? "
           "ORDER BY masa LIMIT 1) AS b"_s.arg(byTime);
    if (lost)
        sql += u" UNION ALL SELECT MIN(bilangan) FROM resit_hilang WHERE tahun = ? AND masa >= ?"_s;
    sql += u") n)"_s;
    q.prepare(sql);
    for (const QVariant& v : {QVariant(year), QVariant(yearStart), QVariant(start)})
        q.addBindValue(v);
    if (lost) {
        q.addBindValue(year);
        q.addBindValue(start);
    }
    for (const QVariant& v : {QVariant(year), QVariant(end), QVariant(yearEnd)})
        q.addBindValue(v);
    if (lost) {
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

bool recordLost(QSqlDatabase& db, const QList<Lost>& lost, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO resit_hilang (tahun, bilangan, masa, sandaran, dipulihkan) "
              "VALUES (?, ?, ?, ?, ?)"_s);
    for (const Lost& l : lost) {
        q.addBindValue(l.tahun);
        q.addBindValue(l.bilangan);
        q.addBindValue(l.masa);
        q.addBindValue(l.sandaran);
        q.addBindValue(l.dipulihkan);
        if (!q.exec()) {
            err = q.lastError();
            return false;
        }
    }
    return true;
}

bool recordCancelled(QSqlDatabase& db, Receipt& receipt, const journal::Entry& cancellation,
                     const QString& reason, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(
        u"INSERT INTO resit_batal (tahun, bilangan, sejarah, masa, sebab) VALUES (?, ?, ?, ?, ?)"_s);
    q.addBindValue(receipt.tahun);
    q.addBindValue(receipt.bilangan);
    q.addBindValue(cancellation.id);
    q.addBindValue(cancellation.masa);
    q.addBindValue(reason);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    receipt.batal = Cancellation{cancellation.id, cancellation.masa, reason};
    return true;
}

QString cancellationNote(const std::optional<Receipt>& receipt, const QString& reason)
{
    const QString what = receipt ? u"Resit %1 dibatalkan."_s.arg(receipt->number())
                                 : u"Bayaran tanpa resit dibatalkan."_s;
    return u"%1 Sebab: %2"_s.arg(what, reason);
}

qint64 highest(const QSqlDatabase& db, int year, QSqlError* err)
{
    QSqlQuery q(db);
    if (dialect::hasTable(db, kLost)) {
        q.prepare(u"SELECT COALESCE(MAX(b), 0) FROM (SELECT MAX(bilangan) AS b FROM resit WHERE "
                  u"tahun = ? "
                  "UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ?) m"_s);
        q.addBindValue(year);
        q.addBindValue(year);
        if (q.exec() && q.next())
            return q.value(0).toLongLong();
    }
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
        err = store::refusal(t);
        return std::nullopt;
    }
    return Issuer(db).issue(*e, err, pegawai);
}

Issuer::Issuer(const QSqlDatabase& db)
    : m_db(db), m_setting(db), m_highest(db), m_firstOfYear(db), m_insert(db)
{
}

bool Issuer::prepare(QSqlError& err)
{
    if (m_prepared)
        return true;
    const bool lost = dialect::hasTable(m_db, kLost);
    // On a server the year's counter row is taken, in the lock order of every store (the journal's
    // head, the account, the receipt counter); its number is one more than the highest issued or
    // lost.
    m_counter = dialect::onServer(m_db) && dialect::hasTable(m_db, u"resit_kiraan"_s);
    const QString columns = u"tahun, bilangan, sejarah, masa, turutan, \"No\", \"Gerai\", "
                            "\"Nama\", amaun, sebelum, baki, kod_hasil, pegawai"_s;
    m_prepared =
        m_setting.prepare(u"SELECT kunci, nilai FROM tetapan WHERE kunci IN (?, ?)"_s) &&
        m_highest.prepare(
            // On a server the counter's next number and the receipt with it, in one statement.
            m_counter
                ? u"WITH c AS (UPDATE resit_kiraan SET bilangan = GREATEST(bilangan, "
                  "COALESCE((SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ?), 0)) + 1 "
                  "WHERE tahun = ? RETURNING bilangan) INSERT INTO resit (%1) SELECT ?::integer, "
                  "c.bilangan, ?::bigint, ?, ?::bigint, ?, ?, ?, ?, ?, ?, ?, ? FROM c RETURNING "
                  "bilangan"_s.arg(columns)
            : lost ? u"SELECT MAX(b) FROM (SELECT MAX(bilangan) AS b FROM resit WHERE tahun = ? "
                     "UNION ALL SELECT MAX(bilangan) FROM resit_hilang WHERE tahun = ?) m"_s
                   : u"SELECT MAX(bilangan), ? FROM resit WHERE tahun = ?"_s) &&
        (!m_counter ||
         m_firstOfYear.prepare(u"INSERT INTO resit_kiraan (tahun, bilangan) VALUES (?, ?)"_s)) &&
        m_insert.prepare(
            u"INSERT INTO resit (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s.arg(
                columns));
    if (!m_prepared)
        err =
            m_setting.lastError().isValid()
                ? m_setting.lastError()
                : (m_highest.lastError().isValid() ? m_highest.lastError() : m_insert.lastError());
    return m_prepared;
}

bool Issuer::readSettings(QSqlError& err)
{
    if (!prepare(err))
        return false;
    m_setting.bindValue(0, kKodHasil);
    m_setting.bindValue(1, kPegawai);
    if (!m_setting.exec()) {
        err = m_setting.lastError();
        return false;
    }
    m_kodHasil.clear();
    m_pegawai.clear();
    while (m_setting.next())
        (m_setting.value(0).toString() == kKodHasil ? m_kodHasil : m_pegawai) =
            m_setting.value(1).toString();
    m_setting.finish();
    m_haveSettings = true;
    return true;
}

std::optional<Receipt> Issuer::issue(const journal::Entry& e, QSqlError& err,
                                     const QString& pegawai)
{
    if (!prepare(err))
        return std::nullopt;
    if (!std::exchange(m_haveSettings, false) && !readSettings(err))
        return std::nullopt;
    m_haveSettings = false;
    Receipt r;
    r.tahun = e.time().date().year();
    r.entry = e.id;
    r.account = e.account;
    r.masa = e.masa;
    r.no = e.no;
    r.gerai = e.gerai;
    r.nama = e.nama;
    r.amaun = e.bayaran;
    r.sebelum = payableBefore(e);
    r.baki = e.baki;
    r.kodHasil = m_kodHasil;
    r.pegawai = pegawai.isEmpty() ? m_pegawai : pegawai;
    // The receipt's columns after its number, as bound.
    const QVariantList rest{
        QVariant(r.entry),          QVariant(text(r.masa)),    QVariant(r.account),
        QVariant(text(r.no)),       QVariant(text(r.gerai)),   QVariant(text(r.nama)),
        QVariant(text(r.amaun)),    QVariant(text(r.sebelum)), QVariant(text(r.baki)),
        QVariant(text(r.kodHasil)), QVariant(text(r.pegawai))};
    const auto insert = [&] {
        int i = 0;
        m_insert.bindValue(i++, r.tahun);
        m_insert.bindValue(i++, r.bilangan);
        for (const QVariant& v : rest)
            m_insert.bindValue(i++, v);
        if (m_insert.exec())
            return true;
        err = m_insert.lastError();
        return false;
    };

    m_highest.bindValue(0, r.tahun);
    m_highest.bindValue(1, r.tahun);
    if (m_counter) {
        m_highest.bindValue(2, r.tahun);
        for (int i = 0; i < rest.size(); ++i)
            m_highest.bindValue(3 + i, rest[i]);
    }
    if (!m_highest.exec()) {
        err = m_highest.lastError();
        return std::nullopt;
    }
    if (m_highest.next()) {
        if (m_counter) { // stored with its number
            r.bilangan = m_highest.value(0).toLongLong();
            m_highest.finish();
            return r;
        }
        r.bilangan = m_highest.value(0).toLongLong() + 1;
    } else if (m_counter) { // the first receipt of its year on the server
        m_highest.finish();
        r.bilangan = highest(m_db, r.tahun, &err) + 1;
        m_firstOfYear.bindValue(0, r.tahun);
        m_firstOfYear.bindValue(1, r.bilangan);
        if (r.bilangan <= 0 || !m_firstOfYear.exec()) {
            if (!err.isValid())
                err = m_firstOfYear.lastError();
            return std::nullopt;
        }
    } else {
        err = m_highest.lastError();
        return std::nullopt;
    }
    m_highest.finish();
    if (!insert())
        return std::nullopt;
    return r;
}

Receipt fromRow(const QSqlQuery& q)
{
    Receipt r;
    r.tahun = q.value(0).toInt();
    r.bilangan = q.value(1).toLongLong();
    r.entry = q.value(2).toLongLong();
    r.masa = q.value(3).toString();
    r.account = q.value(4).toLongLong();
    r.no = q.value(5).toString();
    r.gerai = q.value(6).toString();
    r.nama = q.value(7).toString();
    r.amaun = q.value(8).toString();
    r.sebelum = q.value(9).toString();
    r.baki = q.value(10).toString();
    r.kodHasil = q.value(11).toString();
    r.pegawai = q.value(12).toString();
    return r;
}

std::optional<Receipt> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT tahun, bilangan, sejarah, masa, turutan, \"No\", \"Gerai\", \"Nama\", amaun, "
        "sebelum, baki, kod_hasil, pegawai FROM resit WHERE sejarah = ?"_s);
    q.addBindValue(entry);
    if (!q.exec()) {
        if (error)
            *error = q.lastError().text();
        return std::nullopt;
    }
    if (!q.next())
        return std::nullopt;
    return fromRow(q);
}

} // namespace kelumbar::store::resit
