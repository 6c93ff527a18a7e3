// What the store keeps beside the accounts: the runs of their blocks in the kept order and the
// totals of every block in sen, after every kind of store equal to a fresh walk and a fresh
// sum; the selection's, written by "Lihat"; a drift left by a writer outside the program found
// and mended.
#include "receipts/receipt.h"
#include "reports/blocks.h"
#include "reports/selection.h"
#include "store/engine/sqlite_handle.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/blocks.h"
#include "store/operations/susun.h"
#include "store/reads/kept.h"
#include "store/reads/order.h"
#include "support/testdb.h"

#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::kept::Totals;

namespace {

// The runs and the totals as a walk of the rows finds them.
QStringList walkedRuns(const QSqlDatabase& db, const QString& table)
{
    QStringList out;
    QSqlQuery q(db);
    // The accounts follow the kept order, susunan, with the key to settle ties; the selection has
    // its rows in key order.
    q.exec(table == u"bil_air"
               ? u"SELECT COALESCE(\"Gerai\", '') FROM bil_air ORDER BY susunan, turutan"_s
               : u"SELECT COALESCE(\"Gerai\", '') FROM bil_air_aktif ORDER BY turutan"_s);
    // A name is added where it differs from the row before, so a block whose accounts are not
    // together appears more than once: A, A, B, A gives A, B, A. A missing name counts as the
    // empty one.
    while (q.next())
        if (out.isEmpty() || out.last() != q.value(0).toString())
            out << q.value(0).toString();
    return out;
}

QMap<QString, Totals> summed(const QSqlDatabase& db, const QString& table)
{
    QMap<QString, Totals> out;
    QSqlQuery q(db);
    q.exec(u"SELECT COALESCE(\"Gerai\", ''), \"Bil_semasa\", \"Tunggakan\", lain_lain, "
           "\"Jumlah_perlu_bayar\", \"BTRM\" FROM %1"_s.arg(table));
    while (q.next())
        out[q.value(0).toString()].add({q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString(), q.value(4).toString(),
                                        q.value(5).toString()},
                                       1);
    return out;
}

// Every block's kept totals against a fresh sum, and the runs against a fresh walk; empty when
// all agree, else what differs.
QString agrees(const QSqlDatabase& db)
{
    // When the runs cannot be read, "?" stands in for them; no block in these tests has that name,
    // so the failure shows up as a difference.
    if (store::kept::runs(db).value_or(QStringList{u"?"_s}) != walkedRuns(db, u"bil_air"_s))
        return u"runs: %1 / %2"_s.arg(store::kept::runs(db)->join(u','),
                                      walkedRuns(db, u"bil_air"_s).join(u','));
    if (store::kept::selectionRuns(db).value_or(QStringList{u"?"_s}) !=
        walkedRuns(db, u"bil_air_aktif"_s))
        return u"selection runs"_s;
    const auto accounts = summed(db, u"bil_air"_s), selection = summed(db, u"bil_air_aktif"_s);
    for (auto it = accounts.cbegin(); it != accounts.cend(); ++it)
        if (*store::kept::totalsOf(db, it.key()) != *it)
            return u"totals of %1: %2 / %3"_s.arg(it.key())
                .arg(store::kept::totalsOf(db, it.key())->sums[3].count())
                .arg(it->sums[3].count());
    for (auto it = selection.cbegin(); it != selection.cend(); ++it)
        if (*store::kept::selectionTotals(db, it.key()) != *it)
            return u"selection totals of %1"_s.arg(it.key());
    // The loops above start from the blocks that have rows, so they would not meet a kept total
    // left behind by a block that lost its last account. Comparing the number of kept blocks finds
    // it.
    QSqlQuery q(db);
    q.exec(u"SELECT COUNT(*) FROM gerai_jumlah"_s);
    q.next();
    if (q.value(0).toInt() != accounts.size())
        return u"blocks kept: %1 / %2"_s.arg(q.value(0).toInt()).arg(accounts.size());
    return {};
}

} // namespace

class TestKept : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Every kind of store the program makes, at random, on accounts of a few blocks whose
    // names differ only in letter case too: the kept runs and totals always those of the rows.
    void everyStoreKeepsThem_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {25122026u, 1u, 2u, 3u})
            QTest::addRow("seed %u", seed) << seed;
    }
    void everyStoreKeepsThem()
    {
        TestDb db;
        for (int i = 0; i < 24; ++i)
            db.addAccount({{u"Gerai"_s, QStringList{u"A"_s, u"B"_s, u"a"_s, u"C"_s}[i % 4]},
                           {u"Nama"_s, u"N%1"_s.arg(i)},
                           {u"No"_s, QString::number(24 - i)},
                           {u"harga"_s, u"0.57"_s},
                           {u"Bacaan_semasa"_s, QString::number(100 + i)},
                           {u"Jumlah_perlu_bayar"_s, u"%1.25"_s.arg(i)}});
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(agrees(c.database()), QString());
        store::Accounts accounts(c);
        QFETCH(quint32, seed);
        QRandomGenerator rng(seed);
        const auto anyKey = [&] {
            QSqlQuery q(c.database());
            q.exec(u"SELECT turutan FROM bil_air ORDER BY turutan"_s);
            QList<qint64> keys;
            while (q.next())
                keys << q.value(0).toLongLong();
            return keys.isEmpty() ? 0 : keys[rng.bounded(int(keys.size()))];
        };
        const QStringList blocks{u"A"_s, u"B"_s, u"a"_s, u"C"_s, u"D"_s, QString()};
        QString error;
        for (int round = 0; round < 300; ++round) {
            const qint64 key = anyKey();
            const auto a = key ? accounts.read(key) : std::nullopt;
            const int what = rng.bounded(12);
            QString did;
            switch (what) {
            case 0:
                if (a)
                    accounts.reading(*a, QString::number(200 + round), u"22/12/2026"_s);
                did = u"reading"_s;
                break;
            case 1:
                if (a)
                    accounts.fixedBill(*a, u"%1.10"_s.arg(round));
                did = u"fixed bill"_s;
                break;
            case 2:
                if (a)
                    accounts.payment(*a, u"%1.05"_s.arg(round % 7 + 1), u"22/12/2026"_s);
                did = u"payment"_s;
                break;
            case 3:
                if (a)
                    accounts.price(*a, u"0.6%1"_s.arg(round % 10));
                did = u"price"_s;
                break;
            case 4:
                if (a) {
                    store::Account typed = *a;
                    typed.set(u"Gerai", blocks[rng.bounded(int(blocks.size()))]);
                    typed.set(u"Tunggakan", u"%1.00"_s.arg(round));
                    accounts.edit(*a, typed, {false, false, true});
                }
                did = u"edit"_s;
                break;
            case 5: {
                store::Account n = store::Account::blank();
                n.set(u"Gerai", blocks[rng.bounded(int(blocks.size()))]);
                n.set(u"Jumlah_perlu_bayar", u"1,000.50"_s);
                accounts.create(n);
                did = u"new"_s;
                break;
            }
            case 6:
                if (a)
                    accounts.remove(*a);
                did = u"delete"_s;
                break;
            case 7: {
                // The last payment taken back, or a deleted account restored.
                QSqlQuery q(c.database());
                q.exec(
                    u"SELECT id FROM sejarah WHERE jenis = 'Bayaran' ORDER BY id DESC LIMIT 1"_s);
                if (q.next())
                    receipts::cancel(c,
                                     *store::journal::entry(c.database(), q.value(0).toLongLong()),
                                     u"Salah"_s, nullptr);
                q.exec(u"SELECT id FROM sejarah WHERE jenis = 'Padam' ORDER BY id DESC LIMIT 1"_s);
                if (q.next())
                    accounts.restoreDeleted(q.value(0).toLongLong());
                did = u"cancel or restore"_s;
                break;
            }
            case 8:
                store::blocks::setPrice(c, blocks[rng.bounded(4)], u"0.7%1"_s.arg(round % 10),
                                        round % 2, &error);
                did = u"block price"_s;
                break;
            case 9:
                if (round % 10 == 9) {
                    const auto p = store::order::plan(c.database(), &error);
                    QVERIFY(p && store::order::apply(c, *p, &error));
                }
                did = u"susun semula"_s;
                break;
            default: {
                const bool tambah = rng.bounded(3) != 0;
                reports::salin(c, rng.bounded(3) == 0 ? reports::kSemua : blocks[rng.bounded(4)],
                               tambah, &error);
                if (rng.bounded(6) == 0)
                    reports::emptySelection(c, &error);
                did = u"lihat"_s;
                break;
            }
            }
            const QString wrong = agrees(c.database());
            QVERIFY2(wrong.isEmpty(),
                     qPrintable(u"after %1 (round %2): %3"_s.arg(did).arg(round).arg(wrong)));
        }
    }

    // A writer outside the program leaves them behind; the check finds it, says so and mends it.
    void driftIsFoundAndMended()
    {
        TestDb db;
        db.addAccount(u"A"_s, u"Ali"_s);
        db.addAccount(u"B"_s, u"Abu"_s);
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        {
            QSqlQuery q(c.database()); // not through TestDb, which keeps them up
            QVERIFY(q.exec(u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '99.00', \"Gerai\" = 'B' "
                           "WHERE \"Nama\" = 'Ali'"_s));
        }
        QVERIFY(!agrees(c.database()).isEmpty());
        QString said;
        QVERIFY(c.write(
            [&](QSqlDatabase& d, QSqlError& err) {
                said = store::kept::check(d, err);
                return !err.isValid();
            },
            nullptr));
        QVERIFY(said.contains(u"dibetulkan"_s));
        QCOMPARE(agrees(c.database()), QString());
        QCOMPARE(store::kept::runs(c.database()), QStringList{u"B"_s});
        QCOMPARE(store::kept::totalsOf(c.database(), u"B"_s)->sums[3].count(), 9900);
        // Nothing to mend a second time.
        QVERIFY(c.write(
            [&](QSqlDatabase& d, QSqlError& err) {
                said = store::kept::check(d, err);
                return !err.isValid();
            },
            nullptr));
        QCOMPARE(said, QString());
    }

    // The totals kept at each store and those the check makes again from the rows read an
    // amount by one rule: at the top of the range and past it, and around either, no drift.
    void amountsAtTheTopOfTheRangeNoDrift()
    {
        TestDb db;
        const QStringList totals{u"999,999,999,999,999.99"_s, u"999,999,999,999,999.995"_s,
                                 u"-999999999999999.995"_s,   u"1,000,000,000,000,000.00"_s,
                                 u"1000000000000000x"_s,      u"0.125"_s};
        for (const QString& t : totals)
            db.addAccount({{u"Gerai"_s, u"A"_s}, {u"Jumlah_perlu_bayar"_s, t}, {u"BTRM"_s, t}});
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QCOMPARE(agrees(c.database()), QString());
        QVERIFY(reports::salin(c, u"A"_s, false, nullptr) == reports::Salin::Copied);
        QString said = u"?"_s;
        QVERIFY(c.write(
            [&](QSqlDatabase& d, QSqlError& err) {
                said = store::kept::check(d, err);
                return !err.isValid();
            },
            nullptr));
        QCOMPARE(said, QString());
        const auto kept = store::kept::totalsOf(c.database(), u"A"_s);
        QVERIFY(kept);
        QCOMPARE(kept->sums[3].count(), money::kMaxSen + 13);
        QVERIFY(kept->tooLarge[3]);
        QCOMPARE(*store::kept::selectionTotals(c.database(), u"A"_s), *kept);
    }

    // Block names beyond ASCII: the distinct names by the index, and the go-to matching them in
    // upper case as Qt writes it (SQLite's own upper() knows ASCII alone).
    void namesBeyondAscii()
    {
        TestDb db;
        // The keys follow this order, 1 to 8, and the lookups below rely on it. "Medan Selera"
        // comes first and last on purpose, with other blocks between.
        for (const QString& g :
             {u"Medan Selera"_s, u"Gerai Tamu"_s, u"gerai tamu"_s, u"Pasar Étoile"_s,
              u"pasar étoile"_s, u"市场"_s, u""_s, u"Medan Selera"_s})
            db.addAccount(g, u"x"_s);
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        const auto names = store::kept::blockNames(c.database());
        // Eight accounts give seven names, each once. They are sorted by character code: the empty
        // name, capitals, small letters, then the Chinese name.
        QCOMPARE(*names, (QStringList{u""_s, u"Gerai Tamu"_s, u"Medan Selera"_s, u"Pasar Étoile"_s,
                                      u"gerai tamu"_s, u"pasar étoile"_s, u"市场"_s}));
        QCOMPARE(*store::kept::namesMatching(c.database(), u"PASAR ÉTOILE"_s),
                 (QStringList{u"Pasar Étoile"_s, u"pasar étoile"_s}));
        std::optional<qint64> key;
        // The space in front is ignored and both spellings match; the one that comes first,
        // account 4, is given.
        QVERIFY(store::kept::firstOfBlock(c.database(), u" PASAR ÉTOILE"_s, &key));
        QCOMPARE(*key, qint64(4));
        QVERIFY(store::kept::firstOfBlock(c.database(), u"市场"_s, &key));
        QCOMPARE(*key, qint64(6));
        // An unknown block is not an error: the call succeeds and clears the key, which still held
        // 6 from the call before.
        QVERIFY(store::kept::firstOfBlock(c.database(), u"TIADA"_s, &key));
        QVERIFY(!key);
        // Unlike the list of names, the runs keep their order and repeat "Medan Selera", whose two
        // accounts are not next to each other.
        QCOMPARE(
            *store::kept::runs(c.database()),
            (QStringList{u"Medan Selera"_s, u"Gerai Tamu"_s, u"gerai tamu"_s, u"Pasar Étoile"_s,
                         u"pasar étoile"_s, u"市场"_s, u""_s, u"Medan Selera"_s}));
    }
};

// No window is needed here, so the test runs on a QCoreApplication.
QTEST_GUILESS_MAIN(TestKept)
#include "test_kept.moc"
