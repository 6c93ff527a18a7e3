#include "store/engine/dialect.h"

#include "store/engine/server.h"

#include <QDateTime>
#include <QVariant>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace kelumbar::store::dialect {

bool onServer(const QSqlDatabase& db)
{
    return db.driverName() == u"QPSQL";
}

bool hasTable(const QSqlDatabase& db, const QString& name)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (onServer(db)) {
        q.prepare(u"SELECT to_regclass(?) IS NOT NULL"_s);
        q.addBindValue(u"\"%1\""_s.arg(name));
        return q.exec() && q.next() && q.value(0).toBool();
    }
    q.prepare(u"SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"_s);
    q.addBindValue(name);
    return q.exec() && q.next();
}

QString ownTable(const QSqlDatabase& db, const QString& table)
{
    const QString counter = onServer(db) ? counterOf(db) : QString();
    if (counter.isEmpty())
        return table;
    const auto quoted = [](QString name) { return u"\"%1\""_s.arg(name.replace(u'"', u"\"\""_s)); };
    return quoted(counterSchema(counter)) + u'.' + quoted(table);
}

QString indexedBy(const QSqlDatabase& db, const QString& index)
{
    return onServer(db) ? QString() : u" INDEXED BY %1"_s.arg(index);
}

QString forUpdate(const QSqlDatabase& db)
{
    return onServer(db) ? u" FOR UPDATE"_s : QString();
}

QString returningKey(const QSqlDatabase& db)
{
    return onServer(db) ? u" RETURNING turutan"_s : QString();
}

qint64 insertedKey(QSqlQuery& q)
{
    if (q.driver() && q.isSelect() && q.next())
        return q.value(0).toLongLong();
    return q.lastInsertId().toLongLong();
}

namespace {

// The server's message as QPSQL passes it on: "ERROR:  <message>\nDETAIL: ...(SQLSTATE)".
QString message(const QSqlError& e)
{
    QString t = e.databaseText();
    for (const auto* head : {u"ERROR:", u"FATAL:", u"PANIC:"}) {
        if (t.startsWith(QStringView(head))) {
            t = t.mid(QStringView(head).size());
            break;
        }
    }
    const qsizetype end = t.indexOf(u'\n');
    if (end >= 0)
        t.truncate(end);
    if (!e.nativeErrorCode().isEmpty() && t.endsWith(u"(%1)"_s.arg(e.nativeErrorCode())))
        t.chop(e.nativeErrorCode().size() + 2);
    return t.trimmed();
}

bool isSqlState(const QString& code)
{
    // Five letters or digits; SQLite's result codes are numbers of at most four digits.
    return code.size() == 5 && std::all_of(code.cbegin(), code.cend(),
                                           [](QChar c) { return c.isDigit() || c.isUpper(); });
}

} // namespace

bool connectionLost(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    // SQLite's result codes are numbers of at most four digits: a file has no connection to lose,
    // whatever type Qt gives its error.
    if (!code.isEmpty() && code.size() <= 4 &&
        std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.isDigit(); }))
        return false;
    if (code.startsWith(u"08"_s) || code.startsWith(u"57P0"_s))
        return true;
    if (e.type() == QSqlError::ConnectionError)
        return true;
    const QString t = e.databaseText();
    return t.contains(u"server closed the connection"_s) ||
           t.contains(u"no connection to the server"_s) ||
           t.contains(u"terminating connection"_s) ||
           t.contains(u"could not send data to server"_s) ||
           t.contains(u"could not receive data from server"_s) ||
           t.contains(u"connection to server"_s);
}

std::optional<QString> serverFailure(const QSqlError& e)
{
    const QString code = e.nativeErrorCode();
    if (!isSqlState(code)) {
        if (connectionLost(e) && !e.databaseText().isEmpty())
            return u"Sambungan ke pelayan pangkalan data terputus (%1). Tiada apa-apa yang "
                   u"disimpan; "
                   u"cuba lagi apabila pelayan tersedia semula."_s.arg(message(e));
        return std::nullopt;
    }
    if (connectionLost(e))
        return u"Sambungan ke pelayan pangkalan data terputus (%1). Tiada apa-apa yang disimpan; "
               u"cuba lagi apabila pelayan tersedia semula."_s.arg(message(e));
    if (code == u"40001" || code == u"40P01" || code == u"55P03")
        return u"Pangkalan data sedang digunakan oleh kaunter lain. Tiada apa-apa yang disimpan; "
               u"sila cuba lagi."_s;
    if (code == u"23505")
        return u"Nilai ini sudah ada dalam pangkalan data dan tidak boleh disimpan dua kali (%1)."_s
            .arg(message(e));
    if (code.startsWith(u"23"_s))
        return u"Nilai tidak diterima oleh pangkalan data."_s;
    if (code == u"42501")
        return u"Pengguna pangkalan data tidak mempunyai hak untuk perubahan ini (%1)."_s.arg(
            message(e));
    if (code == u"53100")
        return u"Ruang cakera pelayan pangkalan data telah penuh."_s;
    if (code == u"25006")
        return u"Pelayan pangkalan data hanya untuk dibaca."_s;
    if (code == u"P0001") // the refusal of one of the program's own triggers, in Malay
        return message(e);
    return u"Ralat pangkalan data: %1"_s.arg(message(e));
}

QDateTime serverTime(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    // Whole seconds, as the journal writes its times; the server's own zone does not matter.
    if (q.exec(u"SELECT floor(extract(epoch FROM clock_timestamp()))::bigint"_s) && q.next())
        return QDateTime::fromSecsSinceEpoch(q.value(0).toLongLong()).toLocalTime();
    return {};
}

} // namespace kelumbar::store::dialect
