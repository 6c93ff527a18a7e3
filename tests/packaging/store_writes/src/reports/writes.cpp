// Writes in every shape a literal can have. A comment that reads INSERT INTO bil_air or
// UPDATE bil_air SET "BTRM" = ? is no write; /* DELETE FROM bil_air */ neither.
#include <QString>

using namespace Qt::StringLiterals;

/* A block comment: CREATE TABLE x (a);
   DROP TABLE x; "INSERT INTO y" */
void writes(QSqlQuery& q)
{
    q.exec(u"INSERT INTO bil_air (\"Nama\") VALUES (?)"_s);
    q.exec(u"UPDATE \"%1\" "
           "SET \"BTRM\" = ? WHERE turutan = ?"_s);
    q.exec(R"(DELETE
FROM bil_air)");
    q.exec(uR"sql(CREATE TEMP TABLE t (x); "a)" b)sql");
    const QString t = QString(u"a").replace(u'"', u"\"\""_s); q.exec(u"delete from t"_s);
    const qint64 n = 1'000'000; q.exec(u"REPLACE INTO t VALUES (1)"_s);
    q.exec(u"SELECT 1; -- [x\\"_s); q.exec(u"ALTER TABLE t ADD COLUMN y"_s);
    q.exec(u"say \"it\"; drop index t_i"_s);
    q.exec(u"a // b"_s + u"INSERT OR REPLACE INTO t VALUES (2)"_s);
    q.exec(u"CREATE UNIQUE INDEX i ON t (x)"_s);
    q.exec(u"CREATE DATABASE elsewhere"_s); // only the restore administers databases
}
