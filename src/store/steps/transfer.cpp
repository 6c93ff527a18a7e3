#include "store/steps/transfer.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"
#include "store/schema/pg_schema.h"
#include "store/steps/database.h"
#include "store/steps/steps.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariant>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::store {

namespace {

// The server's own bookkeeping, which its steps and triggers keep from the rows copied.
const QStringList& serverOnly()
{
    static const QStringList t{u"versi_skema"_s, u"sejarah_kepala"_s, u"resit_kiraan"_s,
                               u"notis_kiraan"_s};
    return t;
}

// The order rows go in where a table's triggers or keys look at another's rows: the accounts
// before their journal, the journal before its receipts and notices, a receipt before its
// cancellation and its bank payment. Tables not named follow in the order of their names.
const QStringList& order()
{
    static const QStringList t{u"password"_s,     u"Harga"_s,        u"tetapan"_s,
                               u"bil_air"_s,      u"sejarah"_s,      u"resit"_s,
                               u"resit_batal"_s,  u"bayaran_bank"_s, u"notis"_s,
                               u"gerai_larian"_s, u"gerai_jumlah"_s, u"bil_air_aktif"_s};
    return t;
}

// Numbers lost in a restore and the numbers kept are one series: their rows go in together, in
// the order of the series, so that each number is the next of its year when it goes in.
QString mergedWith(const QString& table)
{
    if (table == u"resit")
        return u"resit_hilang"_s;
    if (table == u"notis")
        return u"notis_hilang"_s;
    return {};
}

QString quotedName(const QString& name)
{
    return u"\"%1\""_s.arg(QString(name).replace(u'"', u"\"\""_s));
}

QString failed(const QSqlError& e)
{
    return storeFailure(e);
}

struct Sides
{
    QSqlDatabase from;
    QSqlDatabase to;
    QSqlDatabase file; // the side that is the SQLite file
};

QStringList tablesOf(const QSqlDatabase& db, QString* error)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    const bool ok =
        dialect::onServer(db)
            ? q.exec(u"SELECT table_name FROM information_schema.tables WHERE table_schema = "
                     "'public' AND table_type = 'BASE TABLE'"_s)
            // The file's search index is not copied: its triggers make it again from
            // the accounts; the server searches its own way.
            : q.exec(u"SELECT name FROM pragma_table_list WHERE schema = 'main' AND type = "
                     "'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"_s);
    if (!ok) {
        *error = failed(q.lastError());
        return {};
    }
    QStringList out;
    while (q.next()) {
        const QString name = q.value(0).toString();
        if (!serverOnly().contains(name))
            out << name;
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        const qsizetype ia = order().indexOf(a), ib = order().indexOf(b);
        const qsizetype ra = ia < 0 ? order().size() : ia, rb = ib < 0 ? order().size() : ib;
        return ra != rb ? ra < rb : a < b;
    });
    return out;
}

QStringList columnsOf(const QSqlDatabase& db, const QString& table, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT * FROM %1 WHERE 1 = 0"_s.arg(quotedName(table)))) {
        *error = failed(q.lastError());
        return {};
    }
    const QSqlRecord r = q.record();
    QStringList out;
    for (int i = 0; i < r.count(); ++i)
        out << r.fieldName(i);
    return out;
}

// The key of a table as the file declares it, in its order; empty for a table with none.
QStringList keyOf(const QSqlDatabase& file, const QString& table)
{
    QSqlQuery q(file);
    QMap<int, QString> key;
    if (q.exec(u"PRAGMA table_info(%1)"_s.arg(quotedName(table))))
        while (q.next())
            if (q.value(5).toInt() > 0)
                key.insert(q.value(5).toInt(), q.value(1).toString());
    return key.values();
}

qint64 countOf(const QSqlDatabase& db, const QString& table, QString* error)
{
    QSqlQuery q(db);
    if (!q.exec(u"SELECT COUNT(*) FROM %1"_s.arg(quotedName(table))) || !q.next()) {
        *error = failed(q.lastError());
        return -1;
    }
    return q.value(0).toLongLong();
}

// The rows of one table, read in key order, and the statement that writes each into the other
// side.
struct Stream
{
    QString table;
    QStringList key;
    QList<int> keyAt;
    QSqlQuery read;
    QSqlQuery write;
    int columns = 0;
    bool more = false;
    QString cursor; // on the server: the cursor the rows come through

    Stream(const Sides& s, const QString& t) : table(t), read(s.from), write(s.to) {}

    bool open(const Sides& s, QString* error)
    {
        const QStringList from = columnsOf(s.from, table, error);
        if (from.isEmpty())
            return false;
        const QStringList to = columnsOf(s.to, table, error);
        if (to.isEmpty())
            return false;
        for (const QString& c : to) {
            if (!from.contains(c)) {
                *error = u"Ruangan %1 jadual %2 tiada pada sumber salinan."_s.arg(c, table);
                return false;
            }
        }
        for (const QString& c : from) {
            if (!to.contains(c)) {
                *error = u"Ruangan %1 jadual %2 tiada pada sasaran salinan."_s.arg(c, table);
                return false;
            }
        }
        key = keyOf(s.file, table);
        QStringList names, marks, orderBy;
        for (const QString& c : from) {
            names << quotedName(c);
            marks << u"?"_s;
        }
        for (const QString& k : std::as_const(key)) {
            orderBy << quotedName(k);
            keyAt << int(from.indexOf(k));
        }
        if (orderBy.isEmpty())
            orderBy = names;
        columns = int(from.size());
        const QString select = u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(
            names.join(u", "), quotedName(table), orderBy.join(u", "));
        bool ok = false;
        if (dialect::onServer(s.from)) {
            // The server's driver holds one result at a time on a connection: a table read
            // beside another (a series with its lost numbers) is read through a cursor of the
            // snapshot's transaction, a batch of rows at a time.
            static QAtomicInteger<quint64> counter;
            cursor = u"kelumbar_salin_%1"_s.arg(counter.fetchAndAddRelaxed(1));
            ok = read.exec(u"DECLARE %1 NO SCROLL CURSOR FOR %2"_s.arg(cursor, select)) &&
                 read.exec(fetch());
        } else {
            read.setForwardOnly(true);
            ok = read.exec(select);
        }
        if (!ok || !write.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(
                       quotedName(table), names.join(u", "), marks.join(u", ")))) {
            *error = failed(read.lastError().isValid() ? read.lastError() : write.lastError());
            return false;
        }
        next();
        return true;
    }

    QString fetch() const { return u"FETCH 1000 FROM %1"_s.arg(cursor); }

    // The next row, from the next batch when the cursor's is done.
    void next()
    {
        more = read.next();
        if (!more && !cursor.isEmpty() && !read.lastError().isValid() && read.exec(fetch()))
            more = read.next();
    }

    // Writes the row read, and reads the next.
    bool copyOne(QString* error)
    {
        for (int c = 0; c < columns; ++c)
            write.bindValue(c, read.value(c));
        if (!write.exec()) {
            *error =
                u"Rekod jadual %1 tidak dapat disalin: %2"_s.arg(table, failed(write.lastError()));
            return false;
        }
        next();
        return true;
    }
};

// Compares the keys of the rows two streams hold: negative when a's comes first.
int compareKeys(const Stream& a, const Stream& b)
{
    for (int i = 0; i < a.keyAt.size() && i < b.keyAt.size(); ++i) {
        const QVariant va = a.read.value(a.keyAt[i]), vb = b.read.value(b.keyAt[i]);
        bool na = false, nb = false;
        const qint64 ia = va.toLongLong(&na), ib = vb.toLongLong(&nb);
        if (na && nb) {
            if (ia != ib)
                return ia < ib ? -1 : 1;
            continue;
        }
        const int c = va.toString().compare(vb.toString());
        if (c != 0)
            return c;
    }
    return 0;
}

struct Copier
{
    Copier(Sides s, const TransferProgress& p) : sides(std::move(s)), progress(p) {}

    Sides sides;
    const TransferProgress& progress;
    qint64 done = 0;
    qint64 total = 0;
    QMap<QString, qint64> counts; // the rows of each table on the side copied from

    bool tick(QString*)
    {
        ++done;
        if (progress && (done % 500 == 0 || done == total))
            progress(done, total);
        return true;
    }

    // The tables on both sides must be the same: none left behind, none without its rows.
    bool plan(QStringList* tables, QString* error)
    {
        const QStringList from = tablesOf(sides.from, error);
        if (from.isEmpty())
            return false;
        const QStringList to = tablesOf(sides.to, error);
        if (to.isEmpty())
            return false;
        for (const QString& t : from)
            if (!to.contains(t)) {
                *error = u"Jadual %1 tiada pada sasaran salinan."_s.arg(t);
                return false;
            }
        for (const QString& t : to)
            if (!from.contains(t)) {
                *error = u"Jadual %1 tiada pada sumber salinan."_s.arg(t);
                return false;
            }
        for (const QString& t : from) {
            const qint64 n = countOf(sides.from, t, error);
            if (n < 0)
                return false;
            counts.insert(t, n);
            total += n;
        }
        *tables = from;
        return true;
    }

    bool copy(const QStringList& tables, QString* error)
    {
        QStringList left = tables;
        while (!left.isEmpty()) {
            const QString table = left.takeFirst();
            const QString other = mergedWith(table);
            Stream a(sides, table);
            if (!a.open(sides, error))
                return false;
            if (other.isEmpty() || !left.contains(other)) {
                while (a.more)
                    if (!a.copyOne(error) || !tick(error))
                        return false;
                if (!a.read.lastError().isValid())
                    continue;
                *error = failed(a.read.lastError());
                return false;
            }
            left.removeAll(other);
            Stream b(sides, other);
            if (!b.open(sides, error))
                return false;
            while (a.more || b.more) {
                Stream& next = !b.more || (a.more && compareKeys(a, b) < 0) ? a : b;
                if (!next.copyOne(error) || !tick(error))
                    return false;
            }
            for (const Stream* s : {&a, &b})
                if (s->read.lastError().isValid()) {
                    *error = failed(s->read.lastError());
                    return false;
                }
        }
        return true;
    }

    // Every table holds as many rows as it was given, and the journal is whole, ending on the
    // entry the source ends on.
    bool check(QString* error)
    {
        for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
            const qint64 n = countOf(sides.to, it.key(), error);
            if (n < 0)
                return false;
            if (n != it.value()) {
                *error = u"Jadual %1 mempunyai %2 rekod selepas salinan, bukan %3."_s.arg(it.key())
                             .arg(n)
                             .arg(it.value());
                return false;
            }
        }
        if (!counts.contains(journal::kTable))
            return true;
        for (const QSqlDatabase* db : {&sides.from, &sides.to}) {
            QString why;
            const journal::Check c = journal::verify(*db, &why);
            if (!why.isEmpty()) {
                *error = why;
                return false;
            }
            if (!c.whole) {
                *error = u"Rantaian sejarah %1 tidak utuh: %2"_s.arg(
                    db == &sides.from ? u"sumber"_s : u"salinan"_s, c.why);
                return false;
            }
        }
        const auto end = [&](const QSqlDatabase& db) {
            QSqlQuery q(db);
            if (q.exec(u"SELECT id, rantai FROM sejarah ORDER BY id DESC LIMIT 1"_s) && q.next())
                return q.value(0).toString() + u' ' + q.value(1).toString();
            return QString();
        };
        if (end(sides.from) != end(sides.to)) {
            *error = u"Entri terakhir sejarah salinan tidak sama dengan sumbernya."_s;
            return false;
        }
        return true;
    }
};

// The counter's own tables (its selection) on the server, made from the shared ones.
bool makeCounterTables(QSqlDatabase& db, const QString& counter, QSqlError& err)
{
    const QString schema = quotedName(counterSchema(counter));
    QStringList sql{u"CREATE SCHEMA IF NOT EXISTS %1"_s.arg(schema)};
    for (const QString& t : pg::counterTables())
        sql << u"CREATE TABLE IF NOT EXISTS %1.%2 (LIKE public.%2 INCLUDING ALL)"_s.arg(
            schema, quotedName(t));
    QSqlQuery q(db);
    for (const QString& s : sql)
        if (!q.exec(s)) {
            err = q.lastError();
            return false;
        }
    return true;
}

// The highest key the file ever gave in each table, as its key counter remembers it: the keys of
// rows deleted since are among them.
bool fileLastKeys(const QSqlDatabase& file, QMap<QString, qint64>* out, QSqlError& err)
{
    if (!dialect::hasTable(file, u"sqlite_sequence"_s))
        return true;
    QSqlQuery q(file);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT name, seq FROM sqlite_sequence"_s)) {
        err = q.lastError();
        return false;
    }
    while (q.next())
        out->insert(q.value(0).toString(), q.value(1).toLongLong());
    return true;
}

// After rows that came with their keys: every key the server gives next follows the highest the
// file ever gave (a deleted account's key, and with it its Ref-1, is never given again), or the
// highest copied where the file kept no counter; and each year's receipt counter stands on its
// last number. The sequence is left on the highest given, as nextval leaves it, so that a copy
// back to a file reads it as given.
bool setCounters(QSqlDatabase& db, const QSqlDatabase& file, const QString& counter, QSqlError& err)
{
    QMap<QString, qint64> given;
    if (!fileLastKeys(file, &given, err))
        return false;
    QSqlQuery q(db);
    q.prepare(u"SELECT table_schema, table_name, column_name FROM information_schema.columns WHERE "
              "is_identity = 'YES' AND table_schema IN ('public', ?)"_s);
    q.addBindValue(counterSchema(counter));
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    QList<QStringList> keys;
    while (q.next())
        keys << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()};
    for (const QStringList& k : std::as_const(keys)) {
        const QString table = quotedName(k[0]) + u'.' + quotedName(k[1]);
        QSqlQuery s(db);
        s.prepare(
            u"SELECT CASE WHEN h > 0 THEN setval(seq, h, true) ELSE setval(seq, 1, false) END "
            "FROM (SELECT pg_get_serial_sequence(?, ?) AS seq, GREATEST(COALESCE((SELECT "
            "MAX(%1) FROM %2), 0), ?) AS h) k"_s.arg(quotedName(k[2]), table));
        s.addBindValue(table);
        s.addBindValue(k[2]);
        s.addBindValue(given.value(k[1], 0));
        if (!s.exec()) {
            err = s.lastError();
            return false;
        }
    }
    if (!dialect::hasTable(db, u"resit_kiraan"_s))
        return true;
    if (!q.exec(
            u"INSERT INTO resit_kiraan (tahun, bilangan) SELECT tahun, MAX(b) FROM (SELECT tahun, "
            "MAX(bilangan) AS b FROM resit GROUP BY tahun UNION ALL SELECT tahun, MAX(bilangan) "
            "FROM "
            "resit_hilang GROUP BY tahun) m GROUP BY tahun"_s)) {
        err = q.lastError();
        return false;
    }
    // Each kind's notice counter of each year on its last number, issued or lost.
    if (dialect::hasTable(db, u"notis_kiraan"_s) && !q.exec(pg::noticeCountersFromRows())) {
        err = q.lastError();
        return false;
    }
    return true;
}

// The highest key the server ever gave through the sequence of `table`'s `column` (the table as
// this counter's search path finds it); 0 when it has none or gave none. The sequence itself is
// read where the role may (the owner); the counters' role, with USAGE only, has its last value
// from pg_sequence_last_value, which knows none while the sequence stands where setval(..., false)
// left it (a database copied from a file before its counters were carried): then the highest
// key copied stands.
bool serverLastKey(const QSqlDatabase& server, const QString& table, const QString& column,
                   qint64* out, QSqlError& err)
{
    *out = 0;
    QSqlQuery q(server);
    q.setForwardOnly(true);
    q.prepare(
        u"SELECT seq, has_sequence_privilege(seq, 'SELECT'), pg_sequence_last_value(seq::regclass) "
        "FROM (SELECT pg_get_serial_sequence(?, ?) AS seq) s WHERE seq IS NOT NULL"_s);
    q.addBindValue(quotedName(table));
    q.addBindValue(column);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    if (!q.next())
        return true;
    const QString sequence = q.value(0).toString();
    if (!q.value(1).toBool()) {
        *out = q.value(2).toLongLong();
        return true;
    }
    q.finish();
    // pg_get_serial_sequence names the sequence quoted as it must be.
    if (!q.exec(u"SELECT last_value, is_called FROM %1"_s.arg(sequence)) || !q.next()) {
        err = q.lastError();
        return false;
    }
    *out = q.value(1).toBool() ? q.value(0).toLongLong() : q.value(0).toLongLong() - 1;
    return true;
}

// After rows that came with their keys: the file's key counter of each table stands on the highest
// key the server ever gave, not only on the highest copied, so that the file never gives a key of
// a row deleted on the server.
bool carryLastKeys(const QSqlDatabase& server, QSqlDatabase& file, QSqlError& err)
{
    QSqlQuery q(file);
    q.setForwardOnly(true);
    if (!q.exec(u"SELECT name FROM sqlite_master WHERE type = 'table' AND sql LIKE "
                "'%AUTOINCREMENT%'"_s)) {
        err = q.lastError();
        return false;
    }
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString& table : std::as_const(tables)) {
        const QStringList key = keyOf(file, table);
        if (key.size() != 1)
            continue;
        qint64 last = 0;
        if (!serverLastKey(server, table, key.first(), &last, err))
            return false;
        if (last <= 0)
            continue;
        QSqlQuery w(file);
        w.prepare(u"UPDATE sqlite_sequence SET seq = ? WHERE name = ? AND seq < ?"_s);
        w.addBindValue(last);
        w.addBindValue(table);
        w.addBindValue(last);
        if (!w.exec()) {
            err = w.lastError();
            return false;
        }
        w.prepare(u"INSERT INTO sqlite_sequence (name, seq) SELECT ?, ? WHERE NOT EXISTS (SELECT 1 "
                  "FROM sqlite_sequence WHERE name = ?)"_s);
        w.addBindValue(table);
        w.addBindValue(last);
        w.addBindValue(table);
        if (!w.exec()) {
            err = w.lastError();
            return false;
        }
    }
    return true;
}

// A copy of the file as it is, read without changing it: VACUUM INTO takes one consistent
// snapshot, even while the program has the file open.
bool snapshotOf(const QString& file, const QString& target, QString* error)
{
    static QAtomicInteger<quint64> counter;
    const QString name = u"kelumbar-salin-%1"_s.arg(counter.fetchAndAddRelaxed(1));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        db.setDatabaseName(readOnlyName(file));
        db.setConnectOptions(u"QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI"_s);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(u"VACUUM INTO ?"_s);
            q.addBindValue(target);
            ok = q.exec();
            if (!ok)
                *error = failed(q.lastError());
        } else {
            *error = failed(db.lastError());
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return ok && QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

bool copyFileToServer(const QString& file, const QString& location, QString* error,
                      const TransferProgress& progress)
{
    QString why;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error =
                u"Fail \"%1\" tidak dapat disalin ke pangkalan data %2: %3\r\nTiada apa-apa yang "
                "disalin ke pelayan."_s.arg(file, describe(location), reason);
        return false;
    };
    const auto server = serverAt(location);
    if (!server)
        return fail(u"lokasi itu bukan pelayan PostgreSQL."_s);
    const QString problem = checkDatabase(file);
    if (!problem.isEmpty())
        return fail(problem);
    const auto has = serverHasTables(location, &why);
    if (!has)
        return fail(why);
    if (*has)
        return fail(u"pangkalan data itu sudah mempunyai jadual program; ia tidak diubah."_s);

    // The file's own steps bring a copy of it up to date; the file itself is only read.
    QTemporaryDir dir;
    if (!dir.isValid())
        return fail(u"folder sementara tidak dapat dicipta."_s);
    const QString copy = dir.filePath(u"salinan.db"_s);
    if (!snapshotOf(file, copy, &why) || !upgrade(copy, &why))
        return fail(why);

    Connection source(copy);
    Connection target(location);
    if (!source.open(&why) || !target.open(&why))
        return fail(why);
    QString reason;
    const bool ok = target.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            if (!createServerTables(db, err) || !makeCounterTables(db, server->counter, err))
                return false;
            Copier c({source.database(), db, source.database()}, progress);
            QStringList tables;
            if (!c.plan(&tables, &reason) || !c.copy(tables, &reason)) {
                err = refusal(reason);
                return false;
            }
            if (!setCounters(db, source.database(), server->counter, err))
                return false;
            if (!c.check(&reason)) {
                err = refusal(reason);
                return false;
            }
            return true;
        },
        &why, false);
    if (!ok)
        return fail(reason.isEmpty() ? why : reason);
    return true;
}

bool copyServerToFile(const QString& location, const QString& target, QString* error,
                      const TransferProgress& progress)
{
    QString why;
    const auto fail = [&](const QString& reason) {
        if (error)
            *error = u"Pangkalan data %1 tidak dapat disalin ke fail \"%2\": %3"_s.arg(
                describe(location), target, reason);
        return false;
    };
    if (!isServer(location))
        return fail(u"lokasi itu bukan pelayan PostgreSQL."_s);
    if (QFileInfo::exists(target))
        return fail(u"fail itu sudah ada."_s);
    Connection source(location);
    if (!source.open(&why))
        return fail(why);
    QSqlDatabase from = source.database();
    {
        QSqlError err;
        const int version = versionOf(from, &err);
        if (version < 0)
            return fail(failed(err));
        if (version != latestVersion())
            return fail(u"pangkalan data pada pelayan ialah versi %1, bukan versi %2 program ini."_s
                            .arg(version)
                            .arg(latestVersion()));
    }
    const QString temp = target + u".salin"_s;
    const auto removeTemp = [&] {
        for (const auto& suffix : {u""_s, u"-wal"_s, u"-shm"_s})
            QFile::remove(temp + suffix);
    };
    removeTemp();
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !createEmptyTables(temp, &why))
        return fail(why.isEmpty() ? u"fail tidak dapat dicipta."_s : why);

    // One snapshot of the server: the rows of every table as one moment saw them.
    QSqlQuery snapshot(from);
    if (!snapshot.exec(u"BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY"_s)) {
        removeTemp();
        return fail(failed(snapshot.lastError()));
    }
    QString reason;
    bool ok = false;
    {
        Connection file(temp);
        ok = file.open(&why) && file.write(
                                    [&](QSqlDatabase& db, QSqlError& err) {
                                        if (!applySteps(db, 0, err))
                                            return false;
                                        Copier c({from, db, db}, progress);
                                        QStringList tables;
                                        if (!c.plan(&tables, &reason) || !c.copy(tables, &reason)) {
                                            err = refusal(reason);
                                            return false;
                                        }
                                        if (!carryLastKeys(from, db, err))
                                            return false;
                                        if (!c.check(&reason)) {
                                            err = refusal(reason);
                                            return false;
                                        }
                                        return true;
                                    },
                                    &why);
    }
    snapshot.exec(u"ROLLBACK"_s);
    if (ok && !QFile::rename(temp, target)) {
        ok = false;
        why = u"fail sementara tidak dapat dinamakan semula."_s;
    }
    if (!ok) {
        removeTemp();
        return fail(reason.isEmpty() ? why : reason);
    }
    return true;
}

} // namespace kelumbar::store
