#include "senarai.h"

#include "store/schema.h"

#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;

namespace kelumbar::accounts {

namespace {

bool run(QSqlQuery& q, const QString& sql, QString* error)
{
    q.setForwardOnly(true);
    if (q.exec(sql))
        return true;
    if (error)
        *error = store::storeFailure(q.lastError());
    return false;
}

} // namespace

bool geraiInOrder(store::Connection& connection, QStringList* gerai, QString* error)
{
    QSqlQuery q(connection.database());
    if (!run(q,
             u"SELECT \"Gerai\" FROM \"%1\" ORDER BY \"%2\""_s.arg(store::bilAir().name,
                                                                   store::kKey),
             error))
        return false;
    gerai->clear();
    while (q.next())
        gerai->append(q.value(0).toString());
    return true;
}

bool firstOfBlock(store::Connection& connection, const QString& block, std::optional<qint64>* key,
                  QString* error)
{
    QSqlQuery q(connection.database());
    if (!run(q,
             u"SELECT \"%2\", \"Gerai\" FROM \"%1\" ORDER BY \"%2\""_s.arg(store::bilAir().name,
                                                                           store::kKey),
             error))
        return false;
    key->reset();
    while (q.next()) {
        if (q.value(1).toString().toUpper() == block) {
            *key = q.value(0).toLongLong();
            break;
        }
    }
    return true;
}

} // namespace kelumbar::accounts
