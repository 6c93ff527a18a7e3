#include "testdb.h"

#include "store/engine/dialect.h"
#include "store/engine/server.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "store/steps/database.h"
#include "support/pg_server.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>
#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace {

// A short-lived connection of the test's own.
template <typename F> auto withDb(const QString& path, F&& f)
{
    // A failed open only warns, and the work still runs on the closed database: its queries then
    // fail, so column() gives an empty list and count() gives -1.
    if (kelumbar::store::isServer(path)) {
        kelumbar::store::Connection c(path);
        QString error;
        if (!c.open(&error))
            qWarning("TestDb: %s", qPrintable(error));
        QSqlDatabase db = c.database();
        return f(db);
    }
    // A name of its own for each call, since addDatabase() replaces a connection that has the same
    // name.
    const QString name = u"testdb-"_s + QUuid::createUuid().toString();
    // Declared before `db` so that it is destroyed after it: removeDatabase() must run when no
    // QSqlDatabase copy or query still uses the connection.
    struct Remove
    {
        QString name;
        ~Remove() { QSqlDatabase::removeDatabase(name); }
    } remove{name};
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
    db.setDatabaseName(path);
    db.open();
    return f(db);
}

// The tests write rows straight into the tables, as no window of the program does: what the
// store keeps beside the accounts (the runs and totals of their blocks) is kept up with them,
// as the program's own stores keep it.
void keepUp(QSqlDatabase& db, const QString& table, qint64 key)
{
    if (!kelumbar::store::kept::available(db))
        return;
    QSqlError err;
    // One new account is added by its key alone; a change to the selection rebuilds the whole
    // selection. Any other name, also the empty one exec() passes, has no usable key and gets the
    // general check.
    if (table.compare(u"bil_air"_s, Qt::CaseInsensitive) == 0) {
        const auto now = kelumbar::store::kept::placedOf(db, key, err);
        if (now)
            kelumbar::store::kept::added(db, *now, err);
    } else if (table.compare(u"bil_air_aktif"_s, Qt::CaseInsensitive) == 0) {
        kelumbar::store::kept::rebuildSelection(db, err);
    } else {
        kelumbar::store::kept::check(db, err);
    }
    if (err.isValid())
        qWarning("TestDb: %s", qPrintable(err.text()));
}

// The rows of a table in the order they were added.
QString addedOrder(const QSqlDatabase& db, const QString& table)
{
    // PostgreSQL has no rowid and promises no order without ORDER BY, so there each table is
    // sorted by columns of its own. The names are compared case-sensitively, and the last return
    // serves the tables not named above it.
    if (!kelumbar::store::dialect::onServer(db))
        return u"rowid"_s;
    if (table == u"sejarah")
        return u"id"_s;
    if (table.startsWith(u"resit") || table == u"bayaran_bank")
        return u"tahun, bilangan"_s;
    if (table == u"tetapan")
        return u"kunci"_s;
    if (table == u"notis")
        return u"sejarah"_s;
    if (table == u"notis_hilang")
        return u"dipulihkan, jenis, tahun, bilangan"_s;
    if (table == u"gerai_larian")
        return u"susunan, turutan"_s;
    if (table == u"pilihan_larian")
        return u"urutan"_s;
    if (table.endsWith(u"_jumlah"))
        return u"gerai"_s;
    return u"turutan"_s;
}

// A test program that runs on a server and cannot have one here skips (CTest's skip code), or
// fails where a server is required.
struct ServerOrSkip
{
    ServerOrSkip()
    {
        // shared() is called only in a server run, so a SQLite run starts no server. The
        // constructor runs before main(), so the exit below comes before the first test.
        if (!TestDb::onServer() || PgServer::shared())
            return;
        std::fprintf(stderr, "Pelayan PostgreSQL ujian tidak dapat dimulakan: %s\n",
                     qPrintable(PgServer::whyNot()));
        std::exit(PgServer::required() ? 1 : 77);
    }
} const serverOrSkip;

} // namespace

bool TestDb::onServer()
{
    // Only this exact value selects the server; unset or anything else means SQLite.
    return qgetenv("KELUMBAR_TEST_ENGINE") == "postgresql";
}

TestDb::~TestDb()
{
    // The name is empty in a SQLite run or when the database could not be made, and there is then
    // nothing to drop.
    if (!m_serverDatabase.isEmpty())
        if (PgServer* server = PgServer::shared())
            server->dropDatabase(m_serverDatabase);
}

TestDb::TestDb(const QString& password, const QString& folder, int version)
{
    m_folder = folder.isEmpty() ? m_dir.path() : folder;
    m_path = m_folder + u"/bil air.db"_s;
    if (onServer()) {
        PgServer* server = PgServer::shared();
        if (version >= 0)
            qWarning("TestDb: a server's database is made at the latest version only");
        m_serverDatabase = server ? server->newDatabase(true) : QString();
        m_ok = !m_serverDatabase.isEmpty();
        // m_path still names the SQLite file here, so a test must check ok() before it uses the
        // database.
        if (!m_ok)
            return;
        m_path = kelumbar::store::locationOf(server->server(m_serverDatabase));
        // The template already holds "rahsia", so only another password needs a write.
        if (password != u"rahsia")
            withDb(m_path, [&](QSqlDatabase& db) {
                QSqlQuery q(db);
                q.prepare(u"UPDATE password SET password = ?"_s);
                q.addBindValue(password);
                return q.exec();
            });
        return;
    }
    QString error;
    kelumbar::store::FirstValues first;
    first.version = version;
    m_ok = kelumbar::store::createDatabase(m_path, password, &error, first);
    if (!m_ok)
        qWarning("TestDb: %s", qPrintable(error));
}

void TestDb::addAccount(const QMap<QString, QString>& fields, const QString& table)
{
    const auto* t = kelumbar::store::findTable(table);
    QStringList cols, marks;
    QVariantList values;
    // The schema's field list drives the statement: each column gets a value, and a key in
    // `fields` that matches no column is ignored. Keys match in any case, so "gerai" fills Gerai;
    // with no such key Gerai is "-" and a money field "0".
    for (const auto& f : t->fields) {
        cols << u"\"%1\""_s.arg(f.name);
        marks << u"?"_s;
        QString v = (f.name == u"Nama" || f.name == u"No" || f.name == u"Gerai") ? u"-"_s : u"0"_s;
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            if (it.key().compare(f.name, Qt::CaseInsensitive) == 0)
                v = it.value();
        values << v;
    }
    withDb(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.prepare(u"INSERT INTO \"%1\" (%2) VALUES (%3)%4"_s.arg(
            t->name, cols.join(u','), marks.join(u','),
            kelumbar::store::dialect::returningKey(db)));
        // Bound in the order of `cols`, which the loop above filled in step with `values`.
        for (const auto& v : values)
            q.addBindValue(v);
        if (!q.exec())
            qWarning("TestDb::addAccount: %s", qPrintable(q.lastError().text()));
        else
            keepUp(db, t->name, kelumbar::store::dialect::insertedKey(q));
        return 0;
    });
}

void TestDb::addAccount(const QString& gerai, const QString& nama, const QString& no)
{
    addAccount({{u"Gerai"_s, gerai}, {u"Nama"_s, nama}, {u"No"_s, no}});
}

QStringList TestDb::column(const QString& table, const QString& field) const
{
    return withDb(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(u"SELECT \"%1\" FROM \"%2\" ORDER BY %3"_s.arg(field, table, addedOrder(db, table)));
        QStringList out;
        // A failed query has no rows and gives an empty list; a NULL becomes an empty string.
        while (q.next())
            out << q.value(0).toString();
        return out;
    });
}

QString TestDb::value(const QString& table, const QString& field, int row) const
{
    // A row past the end gives an empty string, the same as an empty field.
    return column(table, field).value(row);
}

int TestDb::count(const QString& table) const
{
    return withDb(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec(u"SELECT COUNT(*) FROM \"%1\""_s.arg(table));
        // -1 means the query failed, which keeps it apart from an empty table's 0.
        return q.next() ? q.value(0).toInt() : -1;
    });
}

void TestDb::exec(const QString& sql) const
{
    withDb(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // The text is searched, not parsed: bil_air_aktif matches too, and so does a statement
        // that only reads. The rows touched are not known, hence no table and no key.
        if (!q.exec(sql))
            qWarning("TestDb::exec: %s", qPrintable(q.lastError().text()));
        else if (sql.contains(u"bil_air"_s, Qt::CaseInsensitive))
            keepUp(db, QString(), 0);
        return 0;
    });
}

void TestDb::tamper(const QString& table, const QString& sql) const
{
    // The triggers are not put back, so later writes to `table` also go unguarded. On the server
    // all its user triggers are disabled; on SQLite just two are dropped, for example
    // sejarah_tiada_ubah and sejarah_tiada_padam for "sejarah".
    if (onServer()) {
        exec(u"ALTER TABLE \"%1\" DISABLE TRIGGER USER"_s.arg(table));
    } else {
        exec(u"DROP TRIGGER IF EXISTS \"%1_tiada_ubah\""_s.arg(table));
        exec(u"DROP TRIGGER IF EXISTS \"%1_tiada_padam\""_s.arg(table));
    }
    exec(sql);
}

void TestDb::failWhen(const QString& name, const QString& event, const QString& table,
                      const QString& when, const QString& message, const QString& raise) const
{
    // `message` is pasted between single quotes, so it must hold none; on the server it is also
    // RAISE's format, where % marks a parameter. `raise` has no effect there.
    if (!onServer()) {
        exec(u"CREATE TRIGGER %1 %2 ON %3 %4BEGIN SELECT RAISE(%5, '%6'); END"_s.arg(
            name, event, table, when.isEmpty() ? QString() : u"WHEN "_s + when + u' ', raise,
            message));
        return;
    }
    // PostgreSQL triggers call a function, which must exist first; it takes the trigger's name, so
    // dropFault() can find both.
    exec(u"CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN RAISE EXCEPTION "
         "'%2'; END $$"_s.arg(name, message));
    exec(u"CREATE TRIGGER %1 %2 ON %3 FOR EACH ROW %4EXECUTE FUNCTION %1()"_s.arg(
        name, event, table, when.isEmpty() ? QString() : u"WHEN (%1) "_s.arg(when)));
}

void TestDb::dropFault(const QString& name, const QString& table) const
{
    if (!onServer()) {
        exec(u"DROP TRIGGER %1"_s.arg(name));
        return;
    }
    // The trigger goes first: PostgreSQL refuses to drop a function that a trigger still uses.
    exec(u"DROP TRIGGER %1 ON %2"_s.arg(name, table));
    exec(u"DROP FUNCTION %1()"_s.arg(name));
}

void TestDb::setHarga(const QString& field, const QVariant& value) const
{
    withDb(m_path, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // No WHERE, so each row of Harga is changed. The quoted field name must match the column's
        // case on PostgreSQL.
        q.prepare(u"UPDATE \"Harga\" SET \"%1\" = ?"_s.arg(field));
        q.addBindValue(value);
        q.exec();
        return 0;
    });
}
