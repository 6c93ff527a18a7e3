// The restore's administration of a server's databases is no write of a table.
#include <QString>

using namespace Qt::StringLiterals;

void administer(QSqlQuery& q)
{
    q.exec(u"CREATE DATABASE %1 TEMPLATE template0 ENCODING 'UTF8'"_s);
    q.exec(u"DROP DATABASE IF EXISTS %1"_s);
    q.exec(u"ALTER DATABASE %1 RENAME TO %2"_s);
    q.exec(u"DROP TABLE bil_air"_s);
}
