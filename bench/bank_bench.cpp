#include "bank/csv.h"
#include "bank/posting.h"
#include "bank/ref1.h"
#include "groups.h"
#include "store/figures/money.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"

#include <QFile>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace bench {

namespace {

constexpr int kPayments = 5000;

// A bank's file of kPayments payments of the accounts given, its ids beginning with `prefix`.
QByteArray bankFile(const QList<qint64>& keys, const QString& prefix)
{
    QByteArray out = "ID Transaksi,Tarikh,Amaun,Rujukan 1\r\n";
    const QDateTime start(QDate(2026, 12, 21), QTime(0, 0));
    for (int i = 0; i < keys.size(); ++i)
        out += u"%1%2,%3,%4,%5\r\n"_s.arg(prefix)
                   .arg(i)
                   .arg(start.addSecs(i * 15).toString(u"dd/MM/yyyy HH:mm:ss"_s))
                   .arg(money::text(money::Sen::of(100 + i % 5000)))
                   .arg(bank::ref1(keys[i]))
                   .toUtf8();
    return out;
}

// kPayments accounts picked at random among the first `size`, each once.
QList<qint64> pick(int size)
{
    QList<qint64> keys;
    QSet<qint64> taken;
    auto* rng = QRandomGenerator::global();
    while (keys.size() < kPayments) {
        const qint64 k = rng->bounded(1, size + 1);
        if (!taken.contains(k)) {
            taken.insert(k);
            keys << k;
        }
    }
    return keys;
}

} // namespace

void benchBank(const Generated& g, int size)
{
    const QString path = g.path + u".bank"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(path + s);
    QFile::copy(g.path, path);
    store::Connection conn(path);
    conn.open(nullptr);
    store::Accounts accounts(conn);
    bank::Profile profile;
    profile.nama = u"Bank"_s;

    // The bank's file read, previewed and posted (each payment through the write path with its
    // receipt and transaction), beside the same number of payments stored by the store directly
    // on accounts read beforehand, in turn.
    int run = 0;
    QByteArray file;
    QList<store::Account> shown;
    const auto [imported, direct] = measureInTurn(
        3, [&] { file = bankFile(pick(size), u"JP%1-"_s.arg(run++)); },
        [&] {
            const auto p = bank::preview(conn.database(), bank::csv::read(file), profile,
                                         u"bank.csv"_s, QDate(2026, 12, 31));
            const auto posted = bank::post(accounts, p, u"Bank"_s);
            if (posted.rows.size() != kPayments)
                qWarning("bank: %lld of %d posted: %s", qlonglong(posted.rows.size()), kPayments,
                         qPrintable(posted.error.isEmpty() ? p.error : posted.error));
        },
        [&] {
            shown.clear();
            for (qint64 k : pick(size))
                shown << *accounts.read(k);
        },
        [&] {
            for (const auto& a : shown)
                accounts.payment(a, u"1.00"_s, u"22/12/2026"_s);
        });
    report(u"17 post a bank file of 5,000 payments"_s, size, imported, direct);

    // The preview alone (read and classify every row), the file posted before: all "sudah direkod".
    report(u"17 preview of 5,000 rows posted before"_s, size, measure(5, {}, [&] {
               bank::preview(conn.database(), bank::csv::read(file), profile, u"bank.csv"_s,
                             QDate(2026, 12, 31));
           }));
}

} // namespace bench
