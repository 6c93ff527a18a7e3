// The ages of every account of a file, as "Umur Tunggakan" reads them: histories generated through
// the write path add up to each account's total payable to the sen and to the report window's
// total payable; a walk through the whole journal and the entries of one block read alike; the
// blocks, the minimum, a date in the past and a total changed outside the program.
#include "arrears.h"
#include "reports/selection.h"
#include "reports/totals.h"
#include "store/engine/sqlite_handle.h"

#include <QRandomGenerator>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using money::Sen;

namespace {

// Five blocks: one block is few enough of the accounts to be read entry by entry, all of them
// through one walk of the journal.
const QStringList kBlocks{u"Pasar Besar"_s, u"Gerai Tamu"_s, u"Medan Selera"_s, u"Pasar Malam"_s,
                          u"Pekan Lama"_s};

// Accounts of five blocks with months of readings, bills, payments of every size, payments taken
// back, new prices, edits of the total and a few totals changed outside the program.
QList<qint64> generate(Office& o, int accounts, int steps, quint32 seed)
{
    QRandomGenerator rng(seed);
    QList<qint64> keys;
    QHash<qint64, int> readings;
    QHash<qint64, qint64> lastPayment;
    for (int i = 0; i < accounts; ++i) {
        const QString opening = money::text(Sen::of(qint64(rng.bounded(-2000, 40000))));
        keys << o.open(kBlocks[i % kBlocks.size()], u"Pemilik %1"_s.arg(i), QString::number(i + 1),
                       opening);
    }
    QDate on = o.today();
    for (int s = 0; s < steps; ++s) {
        on = on.addDays(int(rng.bounded(0, 3)));
        o.on(on, QTime(8, 0).addSecs(s % 30000));
        const qint64 key = keys[int(rng.bounded(qsizetype(keys.size())))];
        const auto total =
            money::stored(o.read(key).value(u"Jumlah_perlu_bayar")).sen.value_or(Sen()).count();
        const QString amount = money::text(Sen::of(qint64(rng.bounded(100, 15000))));
        bool stored = true;
        switch (rng.bounded(9)) {
        case 0:
            readings[key] += int(rng.bounded(1, 90));
            stored = o.reading(key, QString::number(readings[key]));
            break;
        case 1:
            stored = o.bill(key, amount);
            break;
        case 2:
        case 3: { // part of what is owed, all of it or more
            const qint64 p = rng.bounded(3) == 0 ? std::max<qint64>(total, 100) + rng.bounded(500)
                                                 : rng.bounded(100, 15000);
            const qint64 e = o.pay(key, money::text(Sen::of(p)));
            stored = e != 0;
            lastPayment[key] = e;
            continue;
        }
        case 4:
            if (const qint64 e = lastPayment.value(key); e && o.entries(key).last().id == e)
                stored = o.cancel(e);
            break;
        case 5:
            stored = o.price(key, rng.bounded(2) ? u"0.70"_s : u"0.45"_s);
            break;
        case 6:
            stored =
                o.typeTotal(key, money::text(Sen::of(total + qint64(rng.bounded(-3000, 3000)))));
            break;
        case 7:
            if (rng.bounded(4) == 0)
                o.db.exec(u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '%1' WHERE turutan = %2"_s
                              .arg(money::plain(Sen::of(total + qint64(rng.bounded(-500, 2000)))))
                              .arg(key));
            break;
        default:
            stored = o.bill(key, u"-"_s + amount);
            break;
        }
        lastPayment.remove(key);
        if (!stored)
            qWarning("a step of the generated history was not stored");
    }
    return keys;
}

Sen storedTotal(Office& o, qint64 key)
{
    return money::stored(o.read(key).value(u"Jumlah_perlu_bayar")).sen.value_or(Sen());
}

QStringList agesText(const arrears::Umur& u)
{
    QStringList out;
    for (const auto& a : u.accounts)
        out << u"%1 %2 %3"_s.arg(a.key).arg(shown(a.ages.jumlah), bucketsOf(a.ages).join(u' '));
    return out;
}

} // namespace

class TestUmur : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void generatedHistoriesAgreeWithTheAccountsAndTheReport()
    {
        Office o;
        const QList<qint64> keys = generate(o, 40, 800, 2026);
        QVERIFY(!keys.contains(0));
        const arrears::Umur all = o.umur();
        QVERIFY(all.settled);
        QCOMPARE(all.accounts.size(), keys.size());
        QCOMPARE(all.blocks, kBlocks);
        int credits = 0, old = 0;
        qint64 owed = 0;
        for (const auto& a : all.accounts) {
            const Sen total = storedTotal(o, a.key);
            QCOMPARE(shown(a.ages.jumlah), shown(total));
            QCOMPARE(a.ages.owed().count(), std::max<qint64>(0, total.count()));
            if (total.count() < 0) {
                ++credits;
                QCOMPARE(bucketsOf(a.ages), QStringList(5, u"0.00"_s));
            }
            old += a.ages.buckets[4].count() > 0;
            owed += a.ages.owed().count();
        }
        QVERIFY(credits > 0);
        QVERIFY(old > 0);
        QCOMPARE(all.all.ages.owed().count(), owed);

        // The report window's total payable over the same accounts, block by block.
        QVERIFY(reports::salin(o.conn, u"Semua"_s, false, nullptr) == reports::Salin::Copied);
        qint64 report = 0;
        for (const QString& b : kBlocks) {
            const auto t = reports::blockTotals(o.conn.database(), b, nullptr);
            QVERIFY(t);
            const auto mine = std::find_if(all.blockTotals.cbegin(), all.blockTotals.cend(),
                                           [&](const arrears::Totals& x) { return x.gerai == b; });
            QVERIFY(mine != all.blockTotals.cend());
            QCOMPARE(shown(mine->ages.jumlah), t->shown(3));
            report += t->sums[3].count();
        }
        QCOMPARE(shown(all.all.ages.jumlah), shown(Sen::of(report)));

        // One block read entry by entry gives what the walk through the whole journal gives.
        for (const QString& b : kBlocks) {
            const arrears::Umur one = o.umur({}, b);
            QStringList walked;
            for (const auto& a : all.accounts)
                if (a.gerai == b)
                    walked << u"%1 %2 %3"_s.arg(a.key).arg(shown(a.ages.jumlah),
                                                           bucketsOf(a.ages).join(u' '));
            QCOMPARE(agesText(one), walked);
        }
    }

    // On a date in the past the journal tells the total as it then stood, and its columns add up
    // to it; no stored total is taken.
    void aDateInThePast()
    {
        Office o;
        const QList<qint64> keys = generate(o, 12, 200, 7);
        const QDate then = o.today().addDays(-60);
        const arrears::Umur u = o.umur(then);
        QVERIFY(!u.settled);
        for (const auto& a : u.accounts) {
            QString balance = u"0.00"_s;
            for (const auto& e : o.entries(a.key))
                if (QDate::fromString(e.masa.left(10), Qt::ISODate) <= then)
                    balance = e.baki;
            // Before its first entry an account owes nothing.
            QCOMPARE(shown(a.ages.jumlah), money::text(*money::stored(balance)));
            QCOMPARE(a.ages.owed().count(), std::max<qint64>(0, a.ages.jumlah.count()));
            for (const auto& open : a.ledger.open())
                QVERIFY(open.date <= then);
        }
    }

    // A total changed outside the program with no entry since: from today on the stored total
    // stands, the difference counted from the account's last entry.
    void aTotalChangedOutsideTheProgram()
    {
        Office o;
        const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"50.00"_s);
        o.on(QDate(2026, 3, 1));
        o.bill(a, u"20"_s);
        o.db.exec(
            u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '100.00' WHERE turutan = %1"_s.arg(a));
        o.on(QDate(2026, 4, 15));
        const auto now = o.umur();
        QCOMPARE(shown(now.accounts[0].ages.jumlah), u"100.00"_s);
        QCOMPARE(bucketsOf(now.accounts[0].ages),
                 (QStringList{u"0.00"_s, u"50.00"_s, u"0.00"_s, u"50.00"_s, u"0.00"_s}));
        // A total that is no amount counts as none, as the report window counts it.
        o.db.exec(u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = 'abc' WHERE turutan = %1"_s.arg(a));
        QCOMPARE(shown(o.umur().accounts[0].ages.jumlah), u"0.00"_s);
        // Yesterday the journal's own story stands.
        QCOMPARE(shown(o.umur(QDate(2026, 4, 14)).accounts[0].ages.jumlah), u"70.00"_s);
    }

    // One block or all, in the kept order; the minimum leaves out accounts owing less, credits too.
    void blocksAndTheMinimum()
    {
        Office o(QDate(2026, 1, 5));
        const qint64 a = o.open(u"Pasar Besar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
        const qint64 b = o.open(u"Gerai Tamu"_s, u"Bala"_s, u"1"_s, u"5.00"_s);
        const qint64 c = o.open(u"Pasar Besar"_s, u"Chong"_s, u"2"_s, u"-30.00"_s);
        const qint64 d = o.open(u"Pasar Besar"_s, u"Devi"_s, u"3"_s, u"10.00"_s);
        o.on(QDate(2026, 2, 20));
        const auto keysOf = [](const arrears::Umur& u) {
            QList<qint64> out;
            for (const auto& x : u.accounts)
                out << x.key;
            return out;
        };
        // A new account joins its block: Devi stands after Chong, both before Gerai Tamu.
        QCOMPARE(keysOf(o.umur()), (QList<qint64>{a, c, d, b}));
        QCOMPARE(keysOf(o.umur({}, u"Pasar Besar"_s)), (QList<qint64>{a, c, d}));
        QCOMPARE(keysOf(o.umur({}, u"Pasar Besar"_s, 1000)), (QList<qint64>{a, d}));
        QCOMPARE(keysOf(o.umur({}, {}, 1001)), QList<qint64>{a});
        const auto pasar = o.umur({}, u"Pasar Besar"_s);
        QCOMPARE(pasar.blockTotals.size(), 1);
        QCOMPARE(pasar.all.accounts, 3);
        // The credit is in the total payable, in no column.
        QCOMPARE(shown(pasar.all.ages.jumlah), u"80.00"_s);
        QCOMPARE(shown(pasar.all.ages.owed()), u"110.00"_s);
        QCOMPARE(bucketsOf(pasar.all.ages),
                 (QStringList{u"0.00"_s, u"110.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
        QVERIFY(o.umur({}, u"Tiada"_s).accounts.isEmpty());
        // The accounts without a block are a block of their own, not every block.
        const qint64 e = o.open(QString(), u"Emak"_s, u"9"_s, u"1.00"_s);
        const auto none = o.umur({}, QString());
        QCOMPARE(keysOf(none), QList<qint64>{e});
        QCOMPARE(arrears::blockText(none.query), u"(tiada gerai)"_s);
        QCOMPARE(o.umur().blocks, (QStringList{u"Pasar Besar"_s, u"Gerai Tamu"_s, QString()}));
    }

    // One block is read by the index on its name, its blocks list from the runs the store keeps:
    // no statement walks every account or every entry of the file (on the SQLite file, whose
    // statements say how many rows of a table they stepped through whole).
    void oneBlockReadsNoWholeTable()
    {
        Office o(QDate(2026, 1, 5));
        QList<qint64> pasar;
        for (int i = 0; i < 120; ++i) {
            const QString gerai = i % 40 == 0 ? u"Pasar Besar"_s : kBlocks[1 + i % 4];
            const qint64 k = o.open(gerai, u"Pemilik %1"_s.arg(i), QString::number(i), u"10.00"_s);
            if (gerai == u"Pasar Besar"_s)
                pasar << k;
        }
        o.on(QDate(2026, 2, 5));
        for (qint64 k : std::as_const(pasar))
            o.bill(k, u"5"_s);
        const auto walked = [&](const std::optional<QString>& gerai, arrears::Umur* u) {
            qint64 steps = -1;
            sqlite3* h = store::sqliteHandle(o.conn.database());
            if (h) {
                steps = 0;
                sqlite3_trace_v2(
                    h, SQLITE_TRACE_PROFILE,
                    [](unsigned, void* total, void* p, void*) {
                        // The statements on the accounts and the journal (the schema's own
                        // lookups walk the schema).
                        auto* st = static_cast<sqlite3_stmt*>(p);
                        const QByteArray sql(sqlite3_sql(st));
                        if (sql.contains("bil_air") || sql.contains("sejarah"))
                            *static_cast<qint64*>(total) +=
                                sqlite3_stmt_status(st, SQLITE_STMTSTATUS_FULLSCAN_STEP, 0);
                        return 0;
                    },
                    &steps);
            }
            *u = o.umur({}, gerai);
            if (h)
                sqlite3_trace_v2(h, 0, nullptr, nullptr);
            return steps;
        };
        arrears::Umur one, all;
        const qint64 blockSteps = walked(u"Pasar Besar"_s, &one);
        const qint64 allSteps = walked(std::nullopt, &all);
        // Each block in the order of its first account.
        QCOMPARE(one.blocks,
                 (QStringList{u"Pasar Besar"_s, kBlocks[2], kBlocks[3], kBlocks[4], kBlocks[1]}));
        QCOMPARE(one.blocks, all.blocks);
        QList<qint64> keys;
        for (const auto& a : one.accounts)
            keys << a.key;
        QCOMPARE(keys, pasar);
        QCOMPARE(shown(one.all.ages.jumlah), u"45.00"_s);
        if (blockSteps >= 0) {
            // All of them is one walk of the accounts and one of the journal.
            QVERIFY2(allSteps >= 120, qPrintable(QString::number(allSteps)));
            QVERIFY2(blockSteps < 20, qPrintable(QString::number(blockSteps)));
        }
    }

    // The grid's and the totals' tables: the columns the window shows, a column with nothing in it
    // empty, an account in credit with its credit in Jumlah alone.
    void theTables()
    {
        Office o(QDate(2026, 1, 5));
        o.open(u"Pasar Besar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
        o.open(u"Pasar Besar"_s, u"Chong"_s, u"2"_s, u"-30.00"_s);
        o.on(QDate(2026, 3, 20));
        const auto u = o.umur();
        const auto t = arrears::accountsTable(u);
        QCOMPARE(t.headings,
                 (QStringList{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Jumlah"_s, u"0–30 hari"_s,
                              u"31–60 hari"_s, u"61–90 hari"_s, u"91–120 hari"_s,
                              u"Lebih 120 hari"_s, u"Notis Terakhir"_s}));
        QStringList row0, row1;
        for (const auto& c : t.rows[0])
            row0 << c.text;
        for (const auto& c : t.rows[1])
            row1 << c.text;
        QCOMPARE(
            row0,
            (QStringList{
                u"1"_s, u"Pasar Besar"_s, u"Ali"_s, u"100.00"_s, {}, {}, u"100.00"_s, {}, {}, {}}));
        QCOMPARE(row1,
                 (QStringList{
                     u"2"_s, u"Pasar Besar"_s, u"Chong"_s, u"-30.00"_s, {}, {}, {}, {}, {}, {}}));
        QVERIFY(t.rows[0][3].amount && t.rows[0][6].amount && !t.rows[0][2].amount);
        const auto totals = arrears::totalsTable(u);
        QCOMPARE(totals.headings.mid(0, 3), (QStringList{u"Gerai"_s, u"Akaun"_s, u"Jumlah"_s}));
        QCOMPARE(totals.rows.size(), 2);
        QStringList last;
        for (const auto& c : totals.rows[1])
            last << c.text;
        QCOMPARE(last, (QStringList{u"Semua"_s, u"2"_s, u"70.00"_s, u"0.00"_s, u"0.00"_s,
                                    u"100.00"_s, u"0.00"_s, u"0.00"_s}));
    }
};

QTEST_GUILESS_MAIN(TestUmur)
#include "test_umur.moc"
