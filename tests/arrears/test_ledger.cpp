// The age of arrears from the journal: what each kind of entry charges or pays, oldest charge
// first, on histories stored through the write path; the columns at their edges; and, over many
// generated histories, that an account's columns always add up to its total payable to the sen
// and agree with a plain reference allocation.
#include "arrears.h"

#include <QRandomGenerator>
#include <functional>
#include <map>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using arrears::Ledger;
using arrears::Movement;
using money::Sen;
using Kind = store::journal::Kind;

namespace {

using History = std::function<qint64(Office&)>;

// Month before day: d(2, 5) is 5 February.
QDate d(int month, int day, int year = 2026)
{
    return QDate(year, month, day);
}

// A bill of 100.00 on 5 January, one of 50.00 on 5 February and a payment of 120.00 on 20 February.
qint64 twoBillsPaidOver(Office& o)
{
    const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s);
    // No date is set first, as an office starts on 5 January.
    o.bill(a, u"100"_s);
    o.on(d(2, 5));
    o.bill(a, u"50"_s);
    o.on(d(2, 20));
    // The payment clears the 100.00 and takes 20.00 from the second bill, which leaves 30.00. It
    // is the last entry of the account, and the row that cancels it depends on that.
    o.pay(a, u"120"_s);
    return a;
}

// An account opened on 5 January owing 20.00, read on 5 February: 100 units at 0.57.
qint64 openedThenRead(Office& o)
{
    const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"20.00"_s);
    o.on(d(2, 5));
    o.reading(a, u"100"_s);
    return a;
}

// A movement made directly, without a database or a journal text. Amounts are in sen, so 1234 is
// 12.34.
Movement move(qint64 entry, const QDate& date, Kind kind, std::optional<qint64> before,
              qint64 after)
{
    Movement m;
    m.entry = entry;
    m.date = date;
    m.kind = kind;
    // No total before is not the same as a total of zero: it marks the first entry seen of an
    // account, whose opening balance the ledger then has to take from elsewhere in the movement.
    if (before)
        m.before = Sen::of(*before);
    m.after = Sen::of(after);
    return m;
}

// A plain allocation to check the ledger against: open charges in a list, payments taken from its
// front, a credit beside it, and a payment taken back by putting back what was there before it.
struct Reference
{
    // Date and sen left, oldest first, with no empty charge kept. Open charges and a credit do not
    // stand side by side: a charge uses up the credit before it opens, and a payment leaves a
    // credit once nothing is open.
    QList<std::pair<QDate, qint64>> open;
    qint64 credit = 0;
    // The charges and the credit just before the newest payment. The test fills it in, not pay().
    std::optional<std::pair<QList<std::pair<QDate, qint64>>, qint64>> beforePayment;

    void charge(const QDate& on, qint64 sen)
    {
        // The credit is used first, and what it does not cover is open from this date. With a
        // credit of 5000 a charge of 8000 opens 3000; a charge of 4000 opens nothing and leaves a
        // credit of 1000.
        const qint64 used = std::min(credit, sen);
        credit -= used;
        if (sen > used)
            open.append({on, sen - used});
    }
    void pay(qint64 sen)
    {
        // From the oldest charge on: 12000 against 10000 and 5000 removes the first and leaves
        // 3000 of the second. The loop ends with money left over when the list is empty, and that
        // becomes credit.
        while (sen > 0 && !open.isEmpty()) {
            const qint64 take = std::min(sen, open.first().second);
            open.first().second -= take;
            sen -= take;
            if (open.first().second == 0)
                open.removeFirst();
        }
        credit += sen;
    }
    // The mirror of pay() for a bill that became smaller: it takes from the newest charge
    // backwards, so older debts keep their age as long as the newest ones can bear the change.
    void lowerNewest(qint64 sen)
    {
        while (sen > 0 && !open.isEmpty()) {
            const qint64 take = std::min(sen, open.last().second);
            open.last().second -= take;
            sen -= take;
            if (open.last().second == 0)
                open.removeLast();
        }
        credit += sen;
    }
    qint64 total() const
    {
        // A credit counts against the total, which is therefore negative when more was paid than
        // charged.
        qint64 s = -credit;
        for (const auto& o : open)
            s += o.second;
        return s;
    }
};

// What is open, by date.
std::map<QDate, qint64> byDate(const QList<std::pair<QDate, qint64>>& open)
{
    // Charges of one day are added together, so the comparison does not depend on whether the
    // ledger keeps them apart or as one.
    std::map<QDate, qint64> out;
    for (const auto& [on, sen] : open)
        out[on] += sen;
    return out;
}

std::map<QDate, qint64> byDate(const Ledger& l)
{
    std::map<QDate, qint64> out;
    for (const auto& o : l.open())
        out[o.date] += o.left.count();
    return out;
}

} // namespace

// Lets a history, a std::function, be a column of the test data. The macro specialises a template
// of Qt and so has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(History)

class TestLedger : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row is a story told on a new office, the date on which the ages are asked, the charges
    // then open and the total. A negative total is a credit.
    void histories_data()
    {
        QTest::addColumn<History>("history");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QStringList>("open");
        QTest::addColumn<QString>("total");

        // The 70.00 left keeps the date of its bill; paying a part does not make a debt younger.
        QTest::newRow("a payment smaller than the charge") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s);
            o.bill(a, u"100"_s);
            o.on(d(1, 20));
            o.pay(a, u"30"_s);
            return a;
        }) << d(1, 31) << QStringList{u"05/01: 70.00"_s} << u"70.00"_s;
        QTest::newRow("a payment larger than the oldest charge")
            << History(twoBillsPaidOver) << d(2, 28) << QStringList{u"05/02: 30.00"_s}
            << u"30.00"_s;
        // The journal already holds the payment of 20 February, but on 10 February it had not
        // happened, so both bills are whole.
        QTest::newRow("the same before the payment")
            << History(twoBillsPaidOver) << d(2, 10)
            << QStringList{u"05/01: 100.00"_s, u"05/02: 50.00"_s} << u"150.00"_s;
        // The charges return with their own dates, not with that of the cancellation, so the debt
        // is as old as if the payment had not been made.
        QTest::newRow("a cancelled payment reopens what it paid") << History([](Office& o) {
            const qint64 a = twoBillsPaidOver(o);
            o.on(d(2, 21));
            o.cancel(o.entries(a).last().id);
            return a;
        }) << d(2, 28) << QStringList{u"05/01: 100.00"_s, u"05/02: 50.00"_s}
                                                                  << u"150.00"_s;
        // The 50.00 too much has no charge to stand on: the list is empty and just the total shows
        // it.
        QTest::newRow("a payment larger than everything owed: a credit") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s);
            o.bill(a, u"100"_s);
            o.on(d(1, 20));
            o.pay(a, u"150"_s);
            return a;
        }) << d(1, 31) << QStringList{} << u"-50.00"_s;
        // The credit of 50.00 is taken from the new bill of 80.00 at once, so 30.00 is open from
        // the bill's date.
        QTest::newRow("a credit pays the next bill") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s);
            o.bill(a, u"100"_s);
            o.on(d(1, 20));
            o.pay(a, u"150"_s);
            o.on(d(2, 5));
            o.bill(a, u"80"_s);
            return a;
        }) << d(2, 28) << QStringList{u"05/02: 30.00"_s}
                                                     << u"30.00"_s;
        // The 200.00 has no bill behind it and is dated by the entry that opened the account. The
        // payment takes 50.00 from it, and the later bill stays whole.
        QTest::newRow("an opening balance counts from the entry that saw it")
            << History([](Office& o) {
                   const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"200.00"_s);
                   o.on(d(1, 20));
                   o.pay(a, u"50"_s);
                   o.on(d(2, 5));
                   o.bill(a, u"40"_s);
                   return a;
               })
            << d(2, 28) << QStringList{u"05/01: 150.00"_s, u"05/02: 40.00"_s} << u"190.00"_s;
        // The 25.00 in hand lowers the first bill from 40.00 to 15.00.
        QTest::newRow("an opening credit") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"-25.00"_s);
            o.on(d(2, 5));
            o.bill(a, u"40"_s);
            return a;
        }) << d(2, 28) << QStringList{u"05/02: 15.00"_s}
                                           << u"15.00"_s;
        QTest::newRow("a reading's charge")
            << History(openedThenRead) << d(2, 28)
            << QStringList{u"05/01: 20.00"_s, u"05/02: 57.00"_s} << u"77.00"_s;
        // The 100 units cost 70.00 at the new price, 13.00 more than the 57.00 charged. The
        // difference is a charge of its own, dated when the price changed.
        QTest::newRow("a higher price: the change of the bill is charged")
            << History([](Office& o) {
                   const qint64 a = openedThenRead(o);
                   o.on(d(2, 10));
                   o.price(a, u"0.70"_s);
                   return a;
               })
            << d(2, 28) << QStringList{u"05/01: 20.00"_s, u"05/02: 57.00"_s, u"10/02: 13.00"_s}
            << u"90.00"_s;
        // The same units cost 50.00, so 7.00 comes off the reading's charge. A payment of 7.00
        // would have gone to the older 20.00 instead.
        QTest::newRow("a lower price makes the newest charge smaller") << History([](Office& o) {
            const qint64 a = openedThenRead(o);
            o.on(d(2, 10));
            o.price(a, u"0.50"_s);
            return a;
        }) << d(2, 28) << QStringList{u"05/01: 20.00"_s, u"05/02: 50.00"_s}
                                                                       << u"70.00"_s;
        // The 40.00 clears the opening 30.00 and takes 10.00 from the bill of 5 February, just as
        // a payment would.
        QTest::newRow("a negative fixed bill is a credit, oldest first") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"30.00"_s);
            o.on(d(2, 5));
            o.bill(a, u"50"_s);
            o.on(d(2, 10));
            o.bill(a, u"-40"_s);
            return a;
        }) << d(2, 28) << QStringList{u"05/02: 40.00"_s} << u"40.00"_s;
        // The total falls from 150.00 to 120.00, and the 30.00 is taken from the opening balance,
        // the oldest charge.
        QTest::newRow("an edit that lowers the total is a credit, oldest first")
            << History([](Office& o) {
                   const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
                   o.on(d(2, 5));
                   o.bill(a, u"50"_s);
                   o.on(d(2, 10));
                   o.typeTotal(a, u"120"_s);
                   return a;
               })
            << d(2, 28) << QStringList{u"05/01: 70.00"_s, u"05/02: 50.00"_s} << u"120.00"_s;
        // The journal last saw 100.00, yet the payment finds 160.00 before it. The 60.00 between
        // them is charged on the payment's date, the first on which it is known; then the 10.00 is
        // taken from the oldest charge.
        QTest::newRow("a total changed outside the program counts at the next entry")
            << History([](Office& o) {
                   const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s);
                   o.bill(a, u"100"_s);
                   // Written straight to the table, so that the total changes without an entry in
                   // the journal.
                   o.db.exec(
                       u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '160.00' WHERE turutan = %1"_s
                           .arg(a));
                   o.on(d(2, 5));
                   o.pay(a, u"10"_s);
                   return a;
               })
            << d(2, 28) << QStringList{u"05/01: 90.00"_s, u"05/02: 60.00"_s} << u"150.00"_s;
        // The 5.00 is dated 1 February but comes after the entry of 1 March in the journal, so it
        // is left out too. Entries are followed in their stored order, and the first one past the
        // date ends the reading.
        QTest::newRow("an entry after the date is not yet told") << History([](Office& o) {
            const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"10.00"_s);
            o.on(d(3, 1));
            o.bill(a, u"10"_s);
            o.on(d(2, 1)); // a clock set back: the later entry still ends the story at 1 March
            o.bill(a, u"5"_s);
            return a;
        }) << d(2, 28) << QStringList{u"05/01: 10.00"_s} << u"10.00"_s;
    }
    void histories()
    {
        QFETCH(History, history);
        QFETCH(QDate, asOf);
        QFETCH(QStringList, open);
        QFETCH(QString, total);
        Office o;
        const qint64 key = history(o);
        // An account that could not be opened has the key 0 and stops the test here, not at a
        // puzzling comparison later.
        QVERIFY(key);
        const Ledger l = o.ledger(key, asOf);
        QCOMPARE(openOf(l), open);
        QCOMPARE(shown(l.total()), total);
        const auto ages = arrears::agesOf(l, asOf);
        QCOMPARE(shown(ages.jumlah), total);
        // A credit is not owed: with a total of -50.00 the amount owed is 0.
        QCOMPARE(ages.owed().count(), std::max<qint64>(0, l.total().count()));
    }

    // The payment last taken back is no payment: the one before it is the last again.
    void aCancelledPaymentIsNoLastPayment()
    {
        Office o;
        const qint64 a = o.open(u"Pasar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
        o.on(d(1, 10));
        const qint64 first = o.pay(a, u"10"_s);
        o.on(d(1, 20));
        const qint64 second = o.pay(a, u"20"_s);
        // The ledger names a payment by its entry, the same number that pay() returned.
        QCOMPARE(o.ledger(a).lastPayment(), second);
        o.cancel(second);
        const Ledger l = o.ledger(a);
        QCOMPARE(l.lastPayment(), first);
        // The cancellation was stored on 20 January, but the date goes back to that of the payment
        // still standing. The total is 100.00 less the first 10.00.
        QCOMPARE(l.lastPaymentDate(), d(1, 10));
        QCOMPARE(shown(l.total()), u"90.00"_s);
    }

    // Both edges of each column: day 30 is still in the first and day 31 in the second, and so on
    // by thirties; from day 121 on there is just the last.
    void buckets_data()
    {
        QTest::addColumn<QDate>("charged");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<int>("column");
        QTest::newRow("the same day") << d(3, 1) << d(3, 1) << 0;
        QTest::newRow("30 days") << d(3, 1) << d(3, 31) << 0;
        QTest::newRow("31 days") << d(3, 1) << d(4, 1) << 1;
        QTest::newRow("60 days") << d(3, 1) << d(4, 30) << 1;
        QTest::newRow("61 days") << d(3, 1) << d(5, 1) << 2;
        QTest::newRow("90 days") << d(3, 1) << d(5, 30) << 2;
        QTest::newRow("91 days") << d(3, 1) << d(5, 31) << 3;
        QTest::newRow("120 days") << d(3, 1) << d(6, 29) << 3;
        QTest::newRow("121 days") << d(3, 1) << d(6, 30) << 4;
        // February has 29 days in 2028: 31 January to 1 March is 30 days, one more than in 2027.
        QTest::newRow("31 Jan to 1 Mar 2028 (leap year)") << d(1, 31, 2028) << d(3, 1, 2028) << 0;
        // The same two days of the calendar are 31 days apart in 2028 and 30 in 2027, so the
        // column follows the days counted and not the months.
        QTest::newRow("31 Jan to 2 Mar 2028 (leap year)") << d(1, 31, 2028) << d(3, 2, 2028) << 1;
        QTest::newRow("31 Jan to 2 Mar 2027") << d(1, 31, 2027) << d(3, 2, 2027) << 0;
        QTest::newRow("31 Jan to 3 Mar 2027") << d(1, 31, 2027) << d(3, 3, 2027) << 1;
        QTest::newRow("across the end of a year") << d(12, 1, 2026) << d(1, 1, 2027) << 1;
    }
    void buckets()
    {
        QFETCH(QDate, charged);
        QFETCH(QDate, asOf);
        QFETCH(int, column);
        Ledger l;
        // A total that goes from zero to 12.34 leaves one charge and no opening balance to disturb
        // the columns.
        l.apply(move(1, charged, Kind::BilTetap, 0, 1234));
        const auto ages = arrears::agesOf(l, asOf);
        // The other columns have to be zero, which shows that the charge was not counted twice at
        // an edge.
        for (int c = 0; c < arrears::kBuckets; ++c)
            QCOMPARE(ages.buckets[size_t(c)].count(), c == column ? 1234 : 0);
        QCOMPARE(arrears::bucketOf(int(charged.daysTo(asOf))), column);
    }

    // An entry names its total in its changes as the journal writes them, or, unchanged, in its
    // balance; another letter case of the field's name and escaped texts read the same.
    void movementsReadFromTheirTexts_data()
    {
        // Each change is a field with its text before and after. In the expected columns "-"
        // stands for no amount, to keep it apart from 0.00.
        QTest::addColumn<QByteArray>("perubahan");
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        // Another field comes first, so the total must be found by name and not by its place.
        QTest::newRow("changed")
            << QByteArray(
                   "{\"BTRM\":[\"0.00\",\"5.00\"],\"Jumlah_perlu_bayar\":[\"10.00\",\"5.00\"]}")
            << u"10.00"_s << u"5.00"_s;
        // A null before means that there was no earlier total. The amount after is read with its
        // thousands comma.
        QTest::newRow("first seen") << QByteArray("{\"Jumlah_perlu_bayar\":[null,\"1,234.50\"]}")
                                    << u"-"_s << u"1,234.50"_s;
        // Every row is given the balance 7.25. It serves for before and after alike when the
        // changes do not name the total.
        QTest::newRow("unchanged: the balance")
            << QByteArray("{\"Nama\":[\"A\",\"B\"]}") << u"7.25"_s << u"7.25"_s;
        QTest::newRow("no change at all") << QByteArray("{}") << u"7.25"_s << u"7.25"_s;
        QTest::newRow("escaped") << QByteArray(
                                        "{\"Jumlah_perlu_bayar\":[\"1\\u0030.00\",\"5.00\"]}")
                                 << u"10.00"_s << u"5.00"_s;
        QTest::newRow("other letter case")
            << QByteArray("{\"jumlah_perlu_bayar\":[\"3.00\",\"4.00\"]}") << u"3.00"_s << u"4.00"_s;
        // The value of another field holds the name in escaped quotes. A plain search of the text
        // would find it there and read 9 as the total.
        QTest::newRow("a name that holds the field's name")
            << QByteArray("{\"Nama\":[\"x\\\"Jumlah_perlu_bayar\\\":[\\\"9\\\"\",\"y\"]}")
            << u"7.25"_s << u"7.25"_s;
        // A text that is no amount leaves the total after unset. It becomes neither zero nor the
        // balance, although the field was named.
        QTest::newRow("no amount after")
            << QByteArray("{\"Jumlah_perlu_bayar\":[\"3.00\",\"abc\"]}") << u"3.00"_s << u"-"_s;
    }
    void movementsReadFromTheirTexts()
    {
        QFETCH(QByteArray, perubahan);
        QFETCH(QString, before);
        QFETCH(QString, after);
        const Movement m =
            arrears::movementOf(7, "2026-12-22T09:00:00+08:00", "Bayaran", "7.25", perubahan);
        QCOMPARE(m.entry, qint64(7));
        QCOMPARE(m.date, d(12, 22));
        QVERIFY(m.kind == Kind::Bayaran);
        QCOMPARE(m.before ? shown(*m.before) : u"-"_s, before);
        QCOMPARE(m.after ? shown(*m.after) : u"-"_s, after);
    }

    // Many generated histories: every kind of step, payments smaller and larger than what is owed,
    // payments taken back right after, changes made outside the program. After every step the
    // ledger agrees with the reference, and its columns add up to its total.
    void generatedHistoriesAddUp()
    {
        // A fixed seed gives the same histories on every run, so a failure can be repeated.
        QRandomGenerator rng(26);
        int credits = 0, cancelled = 0, steps = 0;
        for (int h = 0; h < 3000; ++h) {
            Ledger l;
            Reference ref;
            QDate on(2026, 1, 1);
            qint64 total = 0, entry = 0;
            std::optional<qint64>
                lastPaid; // what the payment just made took off, when it was the last step
            // Gives the ledger one entry on the current date and keeps the running total. The
            // first entry has no total before it. The total moves on after the entry is built, so
            // callers can work out both amounts from the old one.
            const auto apply = [&](Kind kind, qint64 before, qint64 after) {
                ++entry;
                l.apply(move(entry, on, kind, entry == 1 ? std::nullopt : std::optional(before),
                             after));
                total = after;
                ++steps;
            };
            const int length = int(rng.bounded(1, 30));
            for (int s = 0; s < length; ++s) {
                // From 0 to 39 days, so several steps may fall on one day.
                on = on.addDays(int(rng.bounded(0, 40)));
                const qint64 amount = qint64(rng.bounded(1, 20000));
                if (s == 0) {
                    // From -50.00 to 299.99. An opening of zero goes to pay(), which then changes
                    // nothing.
                    const qint64 opening = qint64(rng.bounded(-5000, 30000));
                    if (opening > 0)
                        ref.charge(on, opening);
                    else
                        ref.pay(-opening);
                    apply(Kind::BakiAwal, 0, opening);
                    continue;
                }
                // Of eight values, 0 takes back a payment when there is one to take back and is
                // otherwise a payment like 1 and 2; 3 is a price, 4 an edit, 5 a change from
                // outside, and 6 and 7 are bills.
                const int what = int(rng.bounded(8));
                std::optional<qint64> paid;
                if (what == 0 && lastPaid) { // the payment just made taken back
                    // The reference returns to its saved state instead of working backwards, so it
                    // shares no reasoning with the ledger about how a payment is undone.
                    ref.open = ref.beforePayment->first;
                    ref.credit = ref.beforePayment->second;
                    apply(Kind::BatalBayaran, total, total + *lastPaid);
                    ++cancelled;
                } else if (what <= 2) { // a payment, of part, all or more than is owed
                    // One payment in three covers everything owed and usually more, so that
                    // credits do arise. Where nothing is owed it starts from 1 sen, which keeps
                    // the payment above zero.
                    const qint64 p =
                        rng.bounded(3) == 0 ? std::max<qint64>(total, 1) + amount / 4 : amount;
                    // Saved before the payment changes the reference, or a cancellation would
                    // bring back the wrong state.
                    ref.beforePayment = {ref.open, ref.credit};
                    ref.pay(p);
                    apply(Kind::Bayaran, total, total - p);
                    paid = p;
                } else if (what == 3) { // a new price, higher or lower
                    // Division can make the change zero, for an amount of 1 or 2 sen; it then
                    // lowers nothing, and the entry leaves the total as it was.
                    const qint64 change = amount / 3 * (rng.bounded(2) ? 1 : -1);
                    if (change > 0)
                        ref.charge(on, change);
                    else
                        ref.lowerNewest(-change);
                    apply(Kind::UbahHarga, total, total + change);
                } else if (what == 4) { // an edit of the total
                    // A fall goes to the oldest charges here and to the newest when a price
                    // changes. The kind of the entry is all that tells the ledger which to do.
                    const qint64 change = amount / 2 * (rng.bounded(2) ? 1 : -1);
                    if (change > 0)
                        ref.charge(on, change);
                    else
                        ref.pay(-change);
                    apply(Kind::Kemaskini, total, total + change);
                } else if (what == 5) { // changed outside the program, seen by the next entry
                    // The entry starts from a total that the one before did not leave. With 10000
                    // left, -2000 from outside and a bill of 10000, it goes from 8000 to 18000:
                    // the reference first pays 2000 and then charges 10000.
                    const qint64 outside = amount / 5 * (rng.bounded(2) ? 1 : -1);
                    if (outside > 0)
                        ref.charge(on, outside);
                    else
                        ref.pay(-outside);
                    ref.charge(on, amount);
                    apply(Kind::BilTetap, total + outside, total + outside + amount);
                } else { // a bill
                    ref.charge(on, amount);
                    apply(rng.bounded(2) ? Kind::BacaanBaru : Kind::BilTetap, total,
                          total + amount);
                }
                // Any step but a payment clears this, so a payment is taken back right after it
                // was made, while the saved state still fits.
                lastPaid = paid;

                QCOMPARE(l.total().count(), total);
                QCOMPARE(ref.total(), total);
                // Equal totals could hide money on the wrong charge, so what is open is compared
                // date by date as well.
                QCOMPARE(byDate(l), byDate(ref.open));
                // Asked up to 199 days later, which lets charges reach the older columns. The sum
                // must not depend on the day asked.
                const auto ages = arrears::agesOf(l, on.addDays(int(rng.bounded(0, 200))));
                QCOMPARE(ages.jumlah.count(), total);
                QCOMPARE(ages.owed().count(), std::max<qint64>(0, total));
                // With a date beyond the journal every open charge counts, and together they are
                // what is owed. A credit gives 0 here, not a negative amount.
                QCOMPARE(l.openBefore(arrears::kBeyondJournal).count(), std::max<qint64>(0, total));
                for (const auto& o : l.open())
                    QVERIFY(o.left.count() > 0);
            }
            // Counts the histories that end in credit, not each step that passes through one.
            credits += total < 0;
        }
        // The histories did reach credits and cancellations.
        QVERIFY(credits > 100);
        QVERIFY(cancelled > 100);
        // A history has 1 to 29 steps, about 15 on average, so 3000 of them come to some 45000.
        QVERIFY(steps > 30000);
    }
};

// Nothing is drawn here, so the tests run with a core application and need no display.
QTEST_GUILESS_MAIN(TestLedger)
#include "test_ledger.moc"
