// The store's own writes.
#include <QString>

void store(QSqlQuery& q)
{
    q.exec(QStringLiteral("INSERT INTO bil_air DEFAULT VALUES"));
}
