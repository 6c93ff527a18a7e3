#include "round.h"

#include "store/operations/settings.h"

using namespace Qt::StringLiterals;

namespace kelumbar::counter {

namespace {

QString& remembered()
{
    static QString date;
    return date;
}

} // namespace

QString readingDate(const QDate& today)
{
    return remembered().isEmpty() ? today.toString(u"dd/MM/yyyy"_s) : remembered();
}

void readingStored(const QString& date)
{
    // A blank date leaves the earlier one in place; " 02/03/2025 " is remembered without its outer
    // blanks.
    if (!date.trimmed().isEmpty())
        remembered() = date.trimmed();
}

void forgetReadingDate()
{
    remembered().clear();
}

bool goesOn(const QSqlDatabase& db)
{
    return store::settings::value(db, kTerus, kTerusAsal) == u"1";
}

bool storeGoesOn(store::Connection& conn, bool on, QString* error)
{
    return store::settings::store(conn, kTerus, on ? u"1"_s : u"0"_s, kTerusAsal, error);
}

} // namespace kelumbar::counter
