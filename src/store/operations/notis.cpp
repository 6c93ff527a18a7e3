#include "store/operations/notis.h"

#include "store/engine/dialect.h"
#include "store/figures/numbers.h"
#include "store/operations/rights.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QVariant>
#include <algorithm>
#include <numeric>

using namespace Qt::StringLiterals;

namespace kelumbar::store::notis {

namespace {

const QString kColumns =
    u"jenis, tahun, bilangan, sejarah, masa, turutan, \"No\", \"Gerai\", \"Nama\", umur_30, "
    "umur_60, umur_90, umur_120, umur_lebih, jumlah, tarikh_bayar, susulan, susulan_tarikh, "
    "pegawai"_s;

QSqlError failure(const QString& text)
{
    return QSqlError(text, text, QSqlError::UnknownError);
}

QString text(const QString& t)
{
    return t.isNull() ? u""_s : t;
}

QString day(const QDate& d)
{
    return d.toString(u"dd/MM/yyyy"_s);
}

Notice fromQuery(const QSqlQuery& q)
{
    Notice n;
    n.jenis = jenisOf(q.value(0).toString()).value_or(Jenis::Peringatan);
    n.tahun = q.value(1).toInt();
    n.bilangan = q.value(2).toLongLong();
    n.entry = q.value(3).toLongLong();
    n.masa = q.value(4).toString();
    n.account = q.value(5).toLongLong();
    n.no = q.value(6).toString();
    n.gerai = q.value(7).toString();
    n.nama = q.value(8).toString();
    for (int i = 0; i < kAges; ++i)
        n.umur[size_t(i)] = q.value(9 + i).toString();
    n.jumlah = q.value(14).toString();
    n.tarikhBayar = QDate::fromString(q.value(15).toString(), Qt::ISODate);
    n.susulan = q.value(16).toString();
    n.susulanTarikh = QDate::fromString(q.value(17).toString(), Qt::ISODate);
    n.pegawai = q.value(18).toString();
    return n;
}

bool hasTable(const QSqlDatabase& db, const QString& name)
{
    return dialect::hasTable(db, name);
}

bool readAll(QSqlQuery& q, QList<Notice>* out, QString* error)
{
    if (!q.exec()) {
        if (error)
            *error = storeFailure(q.lastError());
        return false;
    }
    while (q.next())
        out->append(fromQuery(q));
    return true;
}

} // namespace

QString code(Jenis jenis)
{
    return jenis == Jenis::Peringatan ? u"NP"_s : u"NB"_s;
}

std::optional<Jenis> jenisOf(QStringView c)
{
    if (c == u"NP")
        return Jenis::Peringatan;
    if (c == u"NB")
        return Jenis::Pemotongan;
    return std::nullopt;
}

journal::Kind kindOf(Jenis jenis)
{
    return jenis == Jenis::Peringatan ? journal::Kind::NotisPeringatan
                                      : journal::Kind::NotisPemotongan;
}

QString title(Jenis jenis)
{
    return jenis == Jenis::Peringatan ? u"Notis Peringatan"_s : u"Notis Pemotongan Bekalan"_s;
}

QString number(Jenis jenis, int year, qint64 count)
{
    return u"%1/%2/%3"_s.arg(code(jenis)).arg(year).arg(count, 6, 10, QChar(u'0'));
}

QString Notice::number() const
{
    return notis::number(jenis, tahun, bilangan);
}

QDate Notice::date() const
{
    return QDate::fromString(masa.left(10), Qt::ISODate);
}

bool recordLost(QSqlDatabase& db, const QList<Lost>& lost, QSqlError& err)
{
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO notis_hilang (jenis, tahun, bilangan, masa, sandaran, dipulihkan) "
              "VALUES (?, ?, ?, ?, ?, ?)"_s);
    for (const Lost& l : lost) {
        q.addBindValue(code(l.jenis));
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

qint64 highest(const QSqlDatabase& db, Jenis jenis, int year, QSqlError* err)
{
    if (!kept(db))
        return 0;
    // A file from before the lost numbers were kept has only the register.
    const bool lost = hasTable(db, kLost);
    QSqlQuery q(db);
    q.prepare(
        lost ? u"SELECT COALESCE(MAX(b), 0) FROM (SELECT MAX(bilangan) AS b FROM notis "
               "WHERE jenis = ? AND tahun = ? UNION ALL SELECT MAX(bilangan) "
               "FROM notis_hilang WHERE jenis = ? AND tahun = ?) m"_s
             : u"SELECT COALESCE(MAX(bilangan), 0) FROM notis WHERE jenis = ? AND tahun = ?"_s);
    for (int i = 0; i < (lost ? 2 : 1); ++i) {
        q.addBindValue(code(jenis));
        q.addBindValue(year);
    }
    if (q.exec() && q.next())
        return q.value(0).toLongLong();
    if (err)
        *err = q.lastError();
    return -1;
}

QString note(const Notice& n)
{
    return u"%1; tunggakan RM %2; bayar sebelum %3"_s.arg(n.number(), n.jumlah, day(n.tarikhBayar));
}

QString describe(const journal::Entry& e)
{
    const auto kind = e.kind();
    if (kind != journal::Kind::NotisPeringatan && kind != journal::Kind::NotisPemotongan)
        return e.jenis;
    const QString number = e.catatan.section(u';', 0, 0).trimmed();
    return number.isEmpty() ? e.jenis : u"%1 %2"_s.arg(e.jenis, number);
}

namespace {

// The account a notice is sent to, as the journal entry names it; read, on a server, with its
// row taken as every store of the account takes it: before the journal's head.
struct Addressee
{
    bool found = false;
    QString baki, no, gerai, nama;
};

bool readAddressee(QSqlDatabase& db, const Notice& n, Addressee& to, QSqlError& err)
{
    QSqlQuery row(db);
    row.setForwardOnly(true);
    row.prepare(
        u"SELECT \"Jumlah_perlu_bayar\", \"No\", \"Gerai\", \"Nama\" FROM bil_air WHERE turutan = ?%1"_s
            .arg(dialect::forUpdate(db)));
    row.addBindValue(n.account);
    if (!row.exec()) {
        err = row.lastError();
        return false;
    }
    to.found = row.next();
    if (to.found) {
        to.baki = numbers::moneyOrSame(row.value(0).toString());
        to.no = row.value(1).toString();
        to.gerai = row.value(2).toString();
        to.nama = row.value(3).toString();
    }
    return true;
}

bool usedAlready(const Notice& n, qint64 high, QSqlError& err)
{
    if (n.bilangan == high + 1)
        return false;
    err = failure(u"Nombor notis %1 telah digunakan; nombor berikutnya ialah %2."_s.arg(
        n.number(), number(n.jenis, n.tahun, high + 1)));
    return true;
}

// On a server the next number of the notice's kind and year, from its counter row, taken until
// the transaction ends: one more than the highest issued or lost. -1 (and err) on failure.
qint64 nextOnServer(QSqlDatabase& db, const Notice& n, QSqlError& err)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(u"UPDATE notis_kiraan SET bilangan = GREATEST(bilangan, COALESCE((SELECT "
              "MAX(bilangan) FROM notis_hilang WHERE jenis = ? AND tahun = ?), 0)) + 1 WHERE jenis "
              "= ? AND tahun = ? RETURNING bilangan"_s);
    for (int i = 0; i < 2; ++i) {
        q.addBindValue(code(n.jenis));
        q.addBindValue(n.tahun);
    }
    if (!q.exec()) {
        err = q.lastError();
        return -1;
    }
    if (q.next())
        return q.value(0).toLongLong();
    q.finish();
    // The first notice of its kind and year: its counter row made on the highest number.
    const qint64 next = highest(db, n.jenis, n.tahun, &err) + 1;
    if (next <= 0)
        return -1;
    QSqlQuery first(db);
    first.prepare(u"INSERT INTO notis_kiraan (jenis, tahun, bilangan) VALUES (?, ?, ?)"_s);
    first.addBindValue(code(n.jenis));
    first.addBindValue(n.tahun);
    first.addBindValue(next);
    if (!first.exec()) {
        err = first.lastError();
        return -1;
    }
    return next;
}

bool recordRead(QSqlDatabase& db, journal::Writer& journal, Notice& n, const Addressee& to,
                bool counted, QSqlError& err)
{
    // The file, which one counter writes, finds the number from the register itself.
    if (!counted) {
        const qint64 high = highest(db, n.jenis, n.tahun, &err);
        if (high < 0 || usedAlready(n, high, err))
            return false;
    }
    if (!to.found) {
        err = failure(u"Akaun %1 (%2 / %3) telah dipadam; notis %4 tidak dapat didaftarkan."_s.arg(
            n.nama, n.gerai, n.no, n.number()));
        return false;
    }
    journal::Draft d;
    d.kind = kindOf(n.jenis);
    d.account = n.account;
    d.baki = to.baki;
    d.no = to.no;
    d.gerai = to.gerai;
    d.nama = to.nama;
    d.catatan = note(n);
    journal::Entry written;
    if (!(n.entry = journal.append(d, err, &written)))
        return false;
    n.masa = written.masa;
    // The counter row last, after the journal's head, as the receipts' is.
    if (counted) {
        const qint64 next = nextOnServer(db, n, err);
        if (next < 0 || usedAlready(n, next - 1, err)) {
            n.entry = 0;
            return false;
        }
    }

    QSqlQuery q(db);
    q.prepare(
        u"INSERT INTO notis (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"_s
            .arg(kColumns));
    QVariantList values{code(n.jenis), n.tahun,    n.bilangan,    n.entry,     n.masa,
                        n.account,     text(n.no), text(n.gerai), text(n.nama)};
    for (const QString& a : n.umur)
        values << text(a);
    values << text(n.jumlah) << n.tarikhBayar.toString(Qt::ISODate) << text(n.susulan)
           << (n.susulanTarikh.isValid() ? n.susulanTarikh.toString(Qt::ISODate) : u""_s)
           << text(n.pegawai);
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        err = q.lastError();
        n.entry = 0;
        return false;
    }
    return true;
}

bool counted(const QSqlDatabase& db)
{
    return dialect::onServer(db) && hasTable(db, u"notis_kiraan"_s);
}

} // namespace

bool record(QSqlDatabase& db, journal::Writer& journal, Notice& n, QSqlError& err)
{
    Addressee to;
    return readAddressee(db, n, to, err) && recordRead(db, journal, n, to, counted(db), err);
}

bool recordAll(Connection& conn, QList<Notice>& notices, QString* error)
{
    if (const QString why = rights::refused(conn, rights::Step::Notis); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    QList<Notice> out = notices;
    const bool ok = conn.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            const bool withCounter = counted(db);
            // The accounts first, in the order of their keys, as one store takes its account;
            // then the journal's head and the counters, each notice in its turn.
            QList<qsizetype> byKey(out.size());
            std::iota(byKey.begin(), byKey.end(), 0);
            std::stable_sort(byKey.begin(), byKey.end(), [&](qsizetype a, qsizetype b) {
                return out[a].account < out[b].account;
            });
            QList<Addressee> to(out.size());
            for (const qsizetype i : std::as_const(byKey))
                if (!readAddressee(db, out[i], to[i], err))
                    return false;
            journal::Writer journal(db);
            for (qsizetype i = 0; i < out.size(); ++i)
                if (!recordRead(db, journal, out[i], to[i], withCounter, err))
                    return false;
            return true;
        },
        error, Connection::Head::AtJournal);
    if (ok)
        notices = out;
    return ok;
}

bool kept(const QSqlDatabase& db)
{
    return hasTable(db, kTable);
}

bool read(const QSqlDatabase& db, QList<Notice>* out, QString* error, const QDate& to,
          std::optional<qint64> account)
{
    out->clear();
    if (!kept(db))
        return true;
    QString sql = u"SELECT %1 FROM notis WHERE true"_s.arg(kColumns);
    if (to.isValid())
        sql += u" AND masa < ?"_s;
    if (account)
        sql += u" AND turutan = ?"_s;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare(sql + u" ORDER BY sejarah"_s);
    if (to.isValid())
        q.addBindValue(to.addDays(1).toString(Qt::ISODate));
    if (account)
        q.addBindValue(*account);
    return readAll(q, out, error);
}

std::optional<Notice> ofEntry(const QSqlDatabase& db, qint64 entry, QString* error)
{
    if (!kept(db))
        return std::nullopt;
    QSqlQuery q(db);
    q.prepare(u"SELECT %1 FROM notis WHERE sejarah = ?"_s.arg(kColumns));
    q.addBindValue(entry);
    QList<Notice> found;
    if (!readAll(q, &found, error) || found.isEmpty())
        return std::nullopt;
    return found.first();
}

} // namespace kelumbar::store::notis
