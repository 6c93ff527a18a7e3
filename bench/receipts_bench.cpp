#include "groups.h"
#include "receipts/collection.h"
#include "receipts/receipt.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr int kReceipts = 100000;
// The receipts of a day are a minute apart from 08:00, so above 960 a day the last ones would fall
// on the next date.
constexpr int kPerDay = 500;

// kReceipts receipts of one year, kPerDay a day from the 1st of January, every tenth cancelled.
void fillReceipts(const QString& path)
{
    store::Connection c(path);
    c.open(nullptr);
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery r(db), b(db);
            r.prepare(u"INSERT INTO resit VALUES (2026, ?, ?, ?, ?, '12', 'Pasar Besar', 'Ahmad "
                      u"Bin Ismail', "
                      "'40.00', '44.38', '4.38', '76101', 'Siti binti Ahmad')"_s);
            b.prepare(u"INSERT INTO resit_batal VALUES (2026, ?, ?, ?, 'Salah akaun')"_s);
            const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
            for (int n = 1; n <= kReceipts; ++n) {
                const QString masa = store::journal::isoTime(
                    start.addDays((n - 1) / kPerDay).addSecs(((n - 1) % kPerDay) * 60));
                for (const QVariant& v :
                     {QVariant(n), QVariant(-n), QVariant(masa), QVariant(n % 1000 + 1)})
                    r.addBindValue(v);
                if (!r.exec()) {
                    err = r.lastError();
                    return false;
                }
                if (n % 10 == 0) {
                    for (const QVariant& v :
                         {QVariant(n), QVariant(-kReceipts - n), QVariant(masa)})
                        b.addBindValue(v);
                    if (!b.exec()) {
                        err = b.lastError();
                        return false;
                    }
                }
            }
            return true;
        },
        nullptr);
}

} // namespace

void benchReceipts(const Generated& g, int size)
{
    const int runs = 101;
    const QString path = g.path + u".resit"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + s);
    QFile::copy(g.path, path);
    fillReceipts(path);

    // A payment stored by the store's one write path with its receipt, beside a fixed bill (the
    // same write path, no receipt), in turn.
    store::Connection conn(path);
    conn.open(nullptr);
    store::Accounts accounts(conn);
    auto shown = accounts.read(1);
    const auto [with, without] = measureInTurn(
        runs, {}, [&] { shown = accounts.payment(*shown, u"1.00"_s, u"22/12/2026"_s).account; }, {},
        [&] { shown = accounts.fixedBill(*shown, u"1.00"_s).account; });
    report(u"13 store a payment with its receipt"_s, size, with, without);

    // The collection of one day of kPerDay receipts among kReceipts.
    store::Connection reader(path);
    reader.open(nullptr);
    const QDate day = QDate(2026, 1, 1).addDays(kReceipts / kPerDay / 2);
    report(u"13 a day of 500 receipts of 100k"_s, size, measure(runs, {}, [&] {
               receipts::Collection collection;
               receipts::readCollection(reader.database(), day, day, &collection);
           }));
}

} // namespace bench
