// Two counters posting the bank's payments at the same moment, each with a connection of its
// own: every transaction is posted once, on its account once, with a receipt of one series
// without a gap.
#include "bank.h"
#include "receipts/receipt.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/bayaran_bank.h"

#include <QtTest>
#include <barrier>
#include <thread>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using namespace banktest;

namespace {

// A file of `count` payments of 1.00 spread over the three accounts, ids from `first`.
QByteArray fileOf(const QString& prefix, int first, int count)
{
    QString text = heading();
    for (int i = 0; i < count; ++i)
        text += line(u"%1%2"_s.arg(prefix).arg(first + i, 3, 10, QChar(u'0')),
                     u"21/12/2026 %1:00:00"_s.arg(8 + i % 10, 2, 10, QChar(u'0')), u"1.00"_s,
                     bank::ref1(1 + i % 3));
    return text.toUtf8();
}

// What one counter posts of its preview, and why it stopped.
struct Run
{
    QList<int> rows;
    QString error;
};

Run postAt(const QString& path, const bank::Preview& preview, std::barrier<>& start)
{
    store::Connection conn(path);
    QString error;
    const bool open = conn.open(&error);
    start.arrive_and_wait();
    if (!open)
        return {{}, error};
    store::Accounts accounts(conn);
    const auto posted = bank::post(accounts, preview, u"Bank"_s);
    return {posted.rows, posted.error};
}

qint64 sen(const QString& text)
{
    const auto read = money::stored(text);
    return read ? read->count() : -1;
}

} // namespace

class TestBankCounters : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void twoCountersAtOnce_data()
    {
        QTest::addColumn<bool>("sameFile");
        // Two files on the same accounts: every row of both is posted.
        QTest::newRow("two files") << false;
        // The same file at both counters: each transaction once, the other counter stopped at
        // the first row the first one posted.
        QTest::newRow("the same file") << true;
    }

    void twoCountersAtOnce()
    {
        QFETCH(bool, sameFile);
        TestDb db;
        QVERIFY(db.ok());
        threeAccounts(db);
        constexpr int kRows = 12;
        const auto first = previewOf(db, fileOf(u"JP"_s, 1, kRows));
        const auto second = sameFile ? first
                                     : previewOf(db, fileOf(u"MB"_s, 1, kRows), plainProfile(),
                                                 u"mbb-20261222.csv"_s);
        QVERIFY(first.canPost() && second.canPost());

        std::barrier<> start(2);
        Run one, two;
        std::thread a([&] { one = postAt(db.path(), first, start); });
        std::thread b([&] { two = postAt(db.path(), second, start); });
        a.join();
        b.join();

        const int posted = int(one.rows.size() + two.rows.size());
        if (sameFile) {
            // Each row once; a counter that found a row posted stopped, saying so.
            QCOMPARE(posted, kRows);
            for (const Run* r : {&one, &two})
                QVERIFY2(r->error.isEmpty() || r->error.contains(u"sudah direkod"_s),
                         qPrintable(r->error));
        } else {
            QVERIFY2(one.error.isEmpty(), qPrintable(one.error));
            QVERIFY2(two.error.isEmpty(), qPrintable(two.error));
            QCOMPARE(posted, 2 * kRows);
        }
        QCOMPARE(db.count(u"bayaran_bank"_s), posted);
        const QStringList ids = db.column(u"bayaran_bank"_s, u"id_bank"_s);
        QCOMPARE(QSet<QString>(ids.cbegin(), ids.cend()).size(), posted);

        // The receipts: 2026/000001 on without a gap, each on its own journal entry.
        store::Connection conn(db.path());
        QVERIFY(conn.open(nullptr));
        QList<receipts::Receipt> all;
        QVERIFY(receipts::issuedOn(conn.database(), {}, {}, &all));
        QCOMPARE(all.size(), posted);
        QStringList numbers, expected;
        QSet<qint64> entries;
        for (int i = 0; i < all.size(); ++i) {
            numbers << all[i].number();
            expected << u"2026/%1"_s.arg(i + 1, 6, 10, QChar(u'0'));
            entries.insert(all[i].entry);
        }
        numbers.sort();
        QCOMPARE(numbers, expected);
        QCOMPARE(entries.size(), posted);

        // Every payment on its account once: 50.00, 20.00 and 0.00 paid down by what was posted.
        store::Accounts accounts(conn);
        qint64 paid = 0;
        const qint64 before[] = {5000, 2000, 0};
        for (qint64 key = 1; key <= 3; ++key)
            paid += before[key - 1] - sen(accounts.read(key)->value(u"Jumlah_perlu_bayar"));
        QCOMPARE(paid, qint64(posted) * 100);
        QString why;
        const auto chain = store::journal::verify(conn.database(), &why);
        QVERIFY2(chain.whole, qPrintable(chain.why + why));
        const auto v = store::journal::verifyAccounts(conn.database(), &why);
        QVERIFY2(v.differ == 0, qPrintable(v.first.join(u" / "_s) + why));
    }
};

QTEST_GUILESS_MAIN(TestBankCounters)
#include "test_bank_counters.moc"
