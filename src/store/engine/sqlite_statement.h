#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVarLengthArray>

struct sqlite3;
struct sqlite3_stmt;

// The file's fast path: statements prepared straight on the SQLite handle under a connection of
// the Qt driver, for the walks over many rows where QSqlQuery's copies would cost more than the
// work. The rest of the program reaches SQLite's C interface only through this file and
// sqlite_handle.h; nothing of it serves on a server.
namespace kelumbar::store::sqlite {

class Statement
{
public:
    // Prepared on the connection's handle; !ok() when there is none or SQLite refuses the text.
    Statement(const QSqlDatabase& db, QByteArrayView sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const;
    // Parameters are numbered from 1, as in the text (?1, ?2).
    bool bind(int i, qint64 value);
    bool bind(int i, QByteArrayView utf8);
    // The next row; false at the end (done()) or on a failure (failed()).
    bool next();
    // Runs a statement without rows: true when it ran to its end.
    bool run();
    // Ready for another round of binds and steps.
    void reset();
    bool done() const;
    bool failed() const { return !ok() || (!done() && !m_row && m_stepped); }

    qint64 int64(int column) const;
    // The column's bytes as stored (UTF-8), valid until the next step.
    QByteArrayView bytes(int column) const;
    QString text(int column) const { return QString::fromUtf8(bytes(column)); }
    bool isNull(int column) const;

    // SQLite's own message, and the failure as the store tells it in Malay.
    QString message() const;
    QSqlError error() const;
    QString failure() const;

private:
    sqlite3* m_h = nullptr;
    sqlite3_stmt* m_st = nullptr;
    int m_rc = 0;
    bool m_row = false, m_stepped = false;
};

// Settings every connection to the file gets at open: a double-quoted text is never taken as
// a string in place of a name.
void configure(const QSqlDatabase& db);

// The rows changed through this connection since it opened; -1 without a handle.
qint64 totalChanges(const QSqlDatabase& db);

// A function of one text argument for the connection's SQL, deterministic: NULL stays NULL;
// `fn` writes the result into `out` and returns true, or returns false to have the argument
// copied as it is.
using TextOut = QVarLengthArray<char, 64>;
using TextFunction = bool (*)(QByteArrayView in, TextOut& out);
bool addTextFunction(const QSqlDatabase& db, const char* name, TextFunction fn);

} // namespace kelumbar::store::sqlite
