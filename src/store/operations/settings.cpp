#include "store/operations/settings.h"

#include "store/journal/journal.h"
#include "store/operations/rights.h"
#include "store/schema/connection.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::store::settings {

namespace {

std::optional<QString> stored(const QSqlDatabase& db, const QString& key)
{
    QSqlQuery q(db);
    q.prepare(u"SELECT nilai FROM tetapan WHERE kunci = ?"_s);
    q.addBindValue(key);
    if (q.exec() && q.next())
        return q.value(0).toString();
    return std::nullopt;
}

} // namespace

QString value(const QSqlDatabase& db, const QString& key, const QString& byDefault)
{
    return stored(db, key).value_or(byDefault);
}

bool setValue(QSqlDatabase& db, const QString& key, const QString& value, const QString& byDefault,
              QSqlError& err)
{
    const std::optional<QString> old = stored(db, key);
    if (old.value_or(byDefault) == value)
        return true;
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO tetapan (kunci, nilai) VALUES (?, ?) "
              "ON CONFLICT (kunci) DO UPDATE SET nilai = excluded.nilai"_s);
    q.addBindValue(key);
    q.addBindValue(value);
    if (!q.exec()) {
        err = q.lastError();
        return false;
    }
    journal::Draft d;
    d.kind = journal::Kind::Tetapan;
    d.changes << journal::Change{key, old.value_or(byDefault), value};
    return journal::append(db, d, err) != 0;
}

bool store(Connection& conn, const QString& key, const QString& value, const QString& byDefault,
           QString* error)
{
    if (const QString why = rights::refused(conn, rights::Step::Tetapan); !why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
    return conn.write(
        [&](QSqlDatabase& db, QSqlError& err) { return setValue(db, key, value, byDefault, err); },
        error);
}

} // namespace kelumbar::store::settings
