#include "store/engine/sqlite_statement.h"

#include "store/engine/link.h"
#include "store/engine/sqlite_handle.h"

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace kelumbar::store::sqlite {

Statement::Statement(const QSqlDatabase& db, QByteArrayView sql) : m_h(sqliteHandle(db))
{
    m_rc =
        m_h ? sqlite3_prepare_v2(m_h, sql.data(), int(sql.size()), &m_st, nullptr) : SQLITE_MISUSE;
}

Statement::~Statement()
{
    sqlite3_finalize(m_st);
}

bool Statement::ok() const
{
    return m_st && (m_rc == SQLITE_OK || m_rc == SQLITE_ROW || m_rc == SQLITE_DONE);
}

bool Statement::bind(int i, qint64 value)
{
    if (!ok())
        return false;
    m_rc = sqlite3_bind_int64(m_st, i, value);
    return m_rc == SQLITE_OK;
}

bool Statement::bind(int i, QByteArrayView utf8)
{
    if (!ok())
        return false;
    m_rc = sqlite3_bind_text(m_st, i, utf8.data(), int(utf8.size()), SQLITE_TRANSIENT);
    return m_rc == SQLITE_OK;
}

bool Statement::next()
{
    if (!ok())
        return false;
    m_stepped = true;
    m_rc = sqlite3_step(m_st);
    m_row = m_rc == SQLITE_ROW;
    return m_row;
}

bool Statement::run()
{
    next();
    return done();
}

void Statement::reset()
{
    if (!m_st)
        return;
    sqlite3_reset(m_st);
    m_rc = SQLITE_OK;
    m_row = m_stepped = false;
}

bool Statement::done() const
{
    return m_rc == SQLITE_DONE;
}

qint64 Statement::int64(int column) const
{
    return sqlite3_column_int64(m_st, column);
}

QByteArrayView Statement::bytes(int column) const
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_st, column));
    return QByteArrayView(p, sqlite3_column_bytes(m_st, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_st, column) == SQLITE_NULL;
}

QString Statement::message() const
{
    return m_h ? QString::fromUtf8(sqlite3_errmsg(m_h)) : u"Pangkalan data tidak dibuka."_s;
}

QSqlError Statement::error() const
{
    if (!m_h)
        return QSqlError(u"Pangkalan data tidak dibuka."_s, QString());
    return QSqlError(QString(), message(), QSqlError::StatementError,
                     QString::number(sqlite3_extended_errcode(m_h)));
}

QString Statement::failure() const
{
    return storeFailure(error());
}

void configure(const QSqlDatabase& db)
{
    if (sqlite3* h = sqliteHandle(db)) {
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
        sqlite3_db_config(h, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    }
}

qint64 totalChanges(const QSqlDatabase& db)
{
    sqlite3* h = sqliteHandle(db);
    return h ? qint64(sqlite3_total_changes64(h)) : -1;
}

namespace {

void callText(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto fn = reinterpret_cast<TextFunction>(sqlite3_user_data(ctx));
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    TextOut out;
    if (fn(QByteArrayView(p, sqlite3_value_bytes(argv[0])), out))
        sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
    else
        sqlite3_result_value(ctx, argv[0]);
}

} // namespace

bool addTextFunction(const QSqlDatabase& db, const char* name, TextFunction fn)
{
    sqlite3* h = sqliteHandle(db);
    return h && sqlite3_create_function_v2(
                    h, name, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                    reinterpret_cast<void*>(fn), callText, nullptr, nullptr, nullptr) == SQLITE_OK;
}

} // namespace kelumbar::store::sqlite
