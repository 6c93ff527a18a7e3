#include "groups.h"

#include "receipts/collection.h"
#include "receipts/receipt.h"
#include "store/connection.h"
#include "store/cursor.h"

#include <QFile>
#include <QSqlQuery>
#include <QVariant>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr int kReceipts = 100000;
constexpr int kPerDay = 500;

// kReceipts receipts of one year, kPerDay a day from the 1st of January, every tenth cancelled.
void fillReceipts(const QString& path)
{
    store::Connection c(path);
    c.open(nullptr);
    c.write(
        [&](QSqlDatabase& db, QSqlError& err) {
            QSqlQuery r(db), b(db);
            r.prepare(u"INSERT INTO resit VALUES (2026, ?, ?, ?, ?, '12', 'Pasar Besar', 'Ahmad Bin Ismail', "
                      "'40.00', '44.38', '4.38', '76101', 'Siti binti Ahmad')"_s);
            b.prepare(u"INSERT INTO resit_batal VALUES (2026, ?, ?, ?, 'Salah akaun')"_s);
            const QDateTime start(QDate(2026, 1, 1), QTime(8, 0));
            for (int n = 1; n <= kReceipts; ++n) {
                const QString masa =
                    store::journal::isoTime(start.addDays((n - 1) / kPerDay).addSecs(((n - 1) % kPerDay) * 60));
                for (const QVariant& v : {QVariant(n), QVariant(-n), QVariant(masa), QVariant(n % 1000 + 1)})
                    r.addBindValue(v);
                if (!r.exec()) {
                    err = r.lastError();
                    return false;
                }
                if (n % 10 == 0) {
                    for (const QVariant& v : {QVariant(n), QVariant(-kReceipts - n), QVariant(masa)})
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

    // A payment stored with its receipt, beside the same payment stored without one, in turn.
    store::Cursor c(path, store::bilAir());
    c.open();
    int k = 0;
    const auto payment = [&](const store::Event& event) {
        return [&c, &k, event] {
            c.setField(u"BTRM"_s, QString::number(++k));
            c.Update(event);
        };
    };
    const auto [with, without] =
        measureInTurn(runs, {}, payment(receipts::paymentEvent()), {},
                      payment({store::journal::Kind::Bayaran, {}, {}}));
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
