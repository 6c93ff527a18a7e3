// The meter operations of the write path: a reading past the meter's largest, a meter replaced,
// estimates followed by a real reading, a reading taken again, a reading taken back; each one
// store with its journal entry, refused with why where it cannot be.
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::journal::Kind;
using Status = store::Stored::Status;

namespace {

// An account of 0.50 a unit, read last at 1000 on 01/01/2026, total payable 20.00.
QMap<QString, QString> stall(const QMap<QString, QString>& over = {})
{
    QMap<QString, QString> a{{u"Nama"_s, u"Ali"_s},
                             {u"No"_s, u"7"_s},
                             {u"Gerai"_s, u"Pasar"_s},
                             {u"Tarikh_bacaan_dahulu"_s, u"01/12/2025"_s},
                             {u"Tarikh_bacaan_semasa"_s, u"01/01/2026"_s},
                             {u"Bacaan_dahulu"_s, u"970"_s},
                             {u"Bacaan_semasa"_s, u"1000"_s},
                             {u"kegunaan"_s, u"30.00"_s},
                             {u"harga"_s, u"0.50"_s},
                             {u"Bil_semasa"_s, u"15.00"_s},
                             {u"Tunggakan"_s, u"5.00"_s},
                             {u"lain_lain"_s, u"0.00"_s},
                             {u"Jumlah_perlu_bayar"_s, u"20.00"_s},
                             {u"JD"_s, u"0.00"_s},
                             {u"b"_s, u"0.00"_s}};
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

struct Store
{
    TestDb db;
    store::Connection conn{db.path()};
    std::unique_ptr<store::Accounts> accounts;

    explicit Store(const QMap<QString, QString>& fields = stall())
    {
        db.addAccount(fields);
        conn.open(nullptr);
        accounts = std::make_unique<store::Accounts>(conn);
    }
    store::Account now() { return *accounts->read(1); }
    store::Stored read(const QString& reading, const QString& date,
                       store::figures::ReadingWay way = {})
    {
        return accounts->reading(now(), reading, date, {}, way);
    }
    QList<store::journal::Entry> journal() { return store::journal::entriesOf(conn.database(), 1); }
    QString field(const QString& f) { return now().value(f); }
};

} // namespace

class TestMeterStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Below the previous reading with the meter's digits known and the rollover said: the usage
    // it turned through, billed as any reading; without either, refused (no usage given).
    void rollover_data()
    {
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("rollover");
        QTest::addColumn<QString>("usage");
        QTest::addColumn<QString>("bill");
        QTest::newRow("4 digits") << u"4"_s << u"9990"_s << u"5"_s << true << u"15.00"_s
                                  << u"7.50"_s;
        QTest::newRow("8 digits") << u"8"_s << u"99999900"_s << u"100"_s << true << u"200.00"_s
                                  << u"100.00"_s;
        QTest::newRow("not said: refused")
            << u"4"_s << u"9990"_s << u"5"_s << false << QString() << QString();
        QTest::newRow("no digits: refused")
            << u""_s << u"9990"_s << u"5"_s << true << QString() << QString();
    }
    void rollover()
    {
        QFETCH(QString, digits);
        QFETCH(QString, previous);
        QFETCH(QString, reading);
        QFETCH(bool, rollover);
        QFETCH(QString, usage);
        QFETCH(QString, bill);
        Store s(stall({{u"Bacaan_semasa"_s, previous}}));
        if (!digits.isEmpty())
            QVERIFY(s.accounts->setDigits(s.now(), digits).ok());
        const qsizetype entries = s.journal().size();
        const auto r = s.read(reading, u"01/02/2026"_s, {rollover});
        if (usage.isEmpty()) {
            QCOMPARE(r.status, Status::Refused);
            QCOMPARE(s.field(u"Bacaan_semasa"_s), previous);
            QCOMPARE(s.journal().size(), entries);
            return;
        }
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.field(u"kegunaan"_s), usage);
        QCOMPARE(s.field(u"Bil_semasa"_s), bill);
        QCOMPARE(s.field(u"Bacaan_dahulu"_s), previous);
        QCOMPARE(s.field(u"Bacaan_semasa"_s), reading);
    }

    // A reading below the one it follows is refused by every operation that takes a reading, with
    // why, nothing stored: a reading, a correction below the reading before the last, a reading
    // below a new meter's first, the real reading below the one an estimate followed.
    void lowerReadingRefused_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("previous"); // as the refusal names it; empty: the estimate
        QTest::newRow("reading") << u"reading"_s << u"2100"_s << u"2135"_s;
        QTest::newRow("reading, a rollover said without digits")
            << u"rollover"_s << u"2100"_s << u"2135"_s;
        QTest::newRow("correction below the reading before")
            << u"correction"_s << u"1990"_s << u"2000"_s;
        QTest::newRow("below the new meter's first") << u"meter"_s << u"50"_s << u"100"_s;
        QTest::newRow("below the real reading before an estimate")
            << u"estimate"_s << u"2134"_s << QString();
    }
    void lowerReadingRefused()
    {
        QFETCH(QString, path);
        QFETCH(QString, reading);
        QFETCH(QString, previous);
        Store s(stall({{u"Bacaan_semasa"_s, u"2000"_s}}));
        const auto previousOf = [&] {
            return previous.isEmpty() ? s.field(u"Bacaan_semasa"_s) : previous;
        };
        if (path == u"estimate") {
            for (const auto& [r, d] :
                 {std::pair{u"2030"_s, u"31/01/2026"_s}, std::pair{u"2060"_s, u"02/03/2026"_s},
                  std::pair{u"2135"_s, u"01/04/2026"_s}})
                QVERIFY(s.read(r, d).ok());
            QVERIFY(s.accounts->estimate(s.now(), u"01/07/2026"_s).ok());
        } else {
            QVERIFY(s.read(u"2135"_s, u"01/02/2026"_s).ok());
        }
        if (path == u"meter")
            QVERIFY(s.accounts->changeMeter(s.now(), u"2150"_s, u"100"_s, {}).ok());
        const store::Account was = s.now();
        const qsizetype entries = s.journal().size();
        const store::Stored r = path == u"correction"
                                    ? s.accounts->correctReading(s.now(), reading, u"02/02/2026"_s)
                                    : s.read(reading, u"01/08/2026"_s, {path == u"rollover"});
        QCOMPARE(r.status, Status::Refused);
        QVERIFY2(r.error.startsWith(u"Bacaan %1 lebih kecil daripada bacaan dahulu %2: tidak "
                                    "disimpan."_s.arg(reading, previousOf())),
                 qPrintable(r.error));
        QVERIFY2(r.error.contains(u"Tukar Meter"_s) && r.error.contains(u"Pembetulan bacaan"_s),
                 qPrintable(r.error));
        QCOMPARE(r.entry, 0);
        QCOMPARE(s.journal().size(), entries);
        QCOMPARE(s.now().values, was.values);
        QCOMPARE(s.now().version, was.version);
        // The real ways still store: the last reading corrected, the reading above the one it
        // follows.
        if (path == u"reading") {
            const auto c = s.accounts->correctReading(s.now(), reading, u"02/02/2026"_s);
            QVERIFY2(c.ok(), qPrintable(c.error));
            QCOMPARE(s.field(u"kegunaan"_s), u"100.00"_s);
            QCOMPARE(s.journal().last().jenis, u"Pembetulan bacaan"_s);
        }
    }

    // A date that is no date is refused by every operation that stores one, with why, nothing
    // stored: a reading, a correction, an estimate, a payment, an edit, a new account.
    void datesThatAreNoDates_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("named"); // the date as the refusal names it
        const QStringList paths{u"reading"_s,    u"correction"_s, u"estimate"_s,
                                u"payment"_s,    u"edit BTT"_s,   u"edit Tarikh_bacaan_semasa"_s,
                                u"new account"_s};
        for (const QString& p : paths)
            for (const QString& d : {u"31/02/2026"_s, u"29/02/2027"_s, u"00/01/2027"_s,
                                     u"32/12/2026"_s, u"12/13/2026"_s})
                QTest::newRow(qPrintable(p + u" "_s + d)) << p << d << u"Tarikh"_s;
    }
    void datesThatAreNoDates()
    {
        QFETCH(QString, path);
        QFETCH(QString, date);
        QFETCH(QString, named);
        Store s;
        for (const auto& [r, d] :
             {std::pair{u"1030"_s, u"31/01/2026"_s}, std::pair{u"1060"_s, u"02/03/2026"_s},
              std::pair{u"1090"_s, u"01/04/2026"_s}})
            QVERIFY(s.read(r, d).ok());
        const store::Account was = s.now();
        const qsizetype entries = s.journal().size();
        const int accounts = s.db.count(u"bil_air"_s);
        store::Stored r;
        if (path == u"reading") {
            r = s.read(u"1120"_s, date);
        } else if (path == u"correction") {
            r = s.accounts->correctReading(s.now(), u"1095"_s, date);
        } else if (path == u"estimate") {
            r = s.accounts->estimate(s.now(), date);
        } else if (path == u"payment") {
            r = s.accounts->payment(s.now(), u"5.00"_s, date);
        } else if (path.startsWith(u"edit ")) {
            store::Account typed = s.now();
            typed.set(path.mid(5), date);
            r = s.accounts->edit(s.now(), typed, {});
        } else {
            store::Account typed = store::Account::blank();
            typed.set(u"Nama", u"Baru"_s);
            typed.set(u"Gerai", u"Pasar"_s);
            typed.set(u"Tarikh_bacaan_dahulu", date);
            r = s.accounts->create(typed);
        }
        QCOMPARE(r.status, Status::Refused);
        QVERIFY2(r.error.startsWith(named) &&
                     r.error.contains(u"\"%1\" bukan tarikh yang sah"_s.arg(date)),
                 qPrintable(r.error));
        QCOMPARE(r.entry, 0);
        QCOMPARE(s.journal().size(), entries);
        QCOMPARE(s.now().values, was.values);
        QCOMPARE(s.db.count(u"bil_air"_s), accounts);
    }

    // The dates every operation may store: a real date, one digit for the day or the month, an
    // empty one (not known yet); an edit leaves a date it does not change as it is, and a new
    // account's boxes begin at 0.
    void datesTaken()
    {
        Store s(stall({{u"BTT"_s, u"tiada"_s}})); // as an old file may hold it
        QVERIFY(s.read(u"1010"_s, u"1/2/2026"_s).ok());
        QCOMPARE(s.field(u"Tarikh_bacaan_semasa"_s), u"1/2/2026"_s);
        QVERIFY(s.accounts->correctReading(s.now(), u"1020"_s, u"29/02/2028"_s).ok());
        QVERIFY(s.read(u"1030"_s, QString()).ok());
        QCOMPARE(s.field(u"Tarikh_bacaan_semasa"_s), QString());
        store::Account typed = s.now();
        typed.set(u"Nama", u"Ali bin Abu"_s);
        const auto e = s.accounts->edit(s.now(), typed, {});
        QVERIFY2(e.ok(), qPrintable(e.error));
        QCOMPARE(s.field(u"BTT"_s), u"tiada"_s);
        QVERIFY(s.accounts->payment(s.now(), u"5.00"_s, u"28/02/2026"_s).ok());
        QCOMPARE(s.field(u"BTT"_s), u"28/02/2026"_s);
        store::Account fresh = store::Account::blank();
        fresh.set(u"Nama", u"Baru"_s);
        const auto made = s.accounts->create(fresh);
        QVERIFY2(made.ok(), qPrintable(made.error));
        QCOMPARE(made.account.value(u"Tarikh_bacaan_semasa"), u"0"_s);
    }

    // "Tukar meter": the next reading bills the old meter's last reading less the previous one
    // plus the new reading less the new meter's first; the change has its entry and no bill.
    void replacement()
    {
        Store s;
        const auto changed = s.accounts->changeMeter(s.now(), u"1040"_s, u"5"_s, u"6"_s);
        QVERIFY2(changed.ok(), qPrintable(changed.error));
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"5"_s);
        QCOMPARE(s.field(u"meter_lama"_s), u"40"_s);
        QCOMPARE(s.field(u"digit_meter"_s), u"6"_s);
        QCOMPARE(s.field(u"Jumlah_perlu_bayar"_s), u"20.00"_s);
        const auto e = s.journal().last();
        QCOMPARE(e.jenis, u"Tukar meter"_s);
        QCOMPARE(e.bacaan, u"5"_s);
        QVERIFY2(e.catatan.contains(u"1040"_s) && e.catatan.contains(u"6 digit"_s),
                 qPrintable(e.catatan));

        QVERIFY(s.read(u"25"_s, u"01/02/2026"_s).ok());
        QCOMPARE(s.field(u"kegunaan"_s), u"60.00"_s); // 1040 - 1000 + 25 - 5
        QCOMPARE(s.field(u"Bil_semasa"_s), u"30.00"_s);
        QCOMPARE(s.field(u"Bacaan_dahulu"_s), u"5"_s);
        QCOMPARE(s.field(u"meter_lama"_s), QString());
        // The reading after it is an ordinary one again.
        QVERIFY(s.read(u"45"_s, u"01/03/2026"_s).ok());
        QCOMPARE(s.field(u"kegunaan"_s), u"20.00"_s);
    }

    void replacementRefusals_data()
    {
        QTest::addColumn<QString>("oldLast");
        QTest::addColumn<QString>("newFirst");
        QTest::addColumn<QString>("digits");
        QTest::addColumn<QString>("why");
        QTest::newRow("old reading no number") << u"x"_s << u"0"_s << u""_s << u"bukan nombor"_s;
        QTest::newRow("old reading below") << u"990"_s << u"0"_s << u""_s << u"lebih kecil"_s;
        QTest::newRow("new reading negative") << u"1010"_s << u"-1"_s << u""_s << u"0 atau lebih"_s;
        QTest::newRow("digits") << u"1010"_s << u"0"_s << u"12"_s << u"4 hingga 8"_s;
    }
    void replacementRefusals()
    {
        QFETCH(QString, oldLast);
        QFETCH(QString, newFirst);
        QFETCH(QString, digits);
        QFETCH(QString, why);
        Store s;
        const auto r = s.accounts->changeMeter(s.now(), oldLast, newFirst, digits);
        QCOMPARE(r.status, Status::Refused);
        QVERIFY2(r.error.contains(why), qPrintable(r.error));
        QVERIFY(!r.refusal);
        QCOMPARE(s.journal().size(), 0);
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1000"_s);
    }

    // Estimates followed by the real reading: the usages of the months add up to the real
    // usage; the real reading below the estimates gives a credit, without the minimum charge.
    void estimatesAddUpToTheRealUsage()
    {
        Store s;
        for (const auto& [reading, date] :
             {std::pair{u"1030"_s, u"31/01/2026"_s}, std::pair{u"1060"_s, u"02/03/2026"_s},
              std::pair{u"1090"_s, u"01/04/2026"_s}})
            QVERIFY(s.read(reading, date).ok());
        // 90 units over 90 days: 30 for the 30 days to 01/05.
        const auto e1 = s.accounts->estimate(s.now(), u"01/05/2026"_s);
        QVERIFY2(e1.ok(), qPrintable(e1.error));
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1120"_s);
        QCOMPARE(s.field(u"kegunaan"_s), u"30.00"_s);
        QCOMPARE(s.field(u"anggaran"_s), u"1090"_s);
        QCOMPARE(s.journal().last().jenis, u"Bacaan anggaran"_s);
        QVERIFY2(s.journal().last().catatan.contains(u"30 hari"_s),
                 qPrintable(s.journal().last().catatan));
        // A second estimate follows the same real reading.
        QVERIFY(s.accounts->estimate(s.now(), u"01/06/2026"_s).ok());
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1151"_s);
        QCOMPARE(s.field(u"anggaran"_s), u"1090"_s);
        // The real reading: 1140 is 50 over the last real one; 61 were estimated.
        QVERIFY(s.read(u"1140"_s, u"01/07/2026"_s).ok());
        QCOMPARE(s.field(u"kegunaan"_s), u"-11.00"_s);
        QCOMPARE(s.field(u"Bil_semasa"_s), u"-5.50"_s); // no minimum charge for the credit
        QCOMPARE(s.field(u"anggaran"_s), QString());
        qint64 sum = 0;
        const auto entries = s.journal();
        for (qsizetype i = 3; i < entries.size(); ++i)
            sum += qint64(money::stored(entries[i].kegunaan)->count());
        QCOMPARE(sum, qint64(5000)); // 50.00 units: 1140 - 1090
        // The next reading bills from the real one, the minimum charge again.
        QVERIFY(s.read(u"1141"_s, u"01/08/2026"_s).ok());
        QCOMPARE(s.field(u"Bil_semasa"_s), u"3.00"_s);
    }

    // The real reading above the estimate bills what remains, as any reading.
    void realReadingAboveTheEstimate()
    {
        Store s;
        for (const auto& [reading, date] :
             {std::pair{u"1030"_s, u"31/01/2026"_s}, std::pair{u"1060"_s, u"02/03/2026"_s},
              std::pair{u"1090"_s, u"01/04/2026"_s}})
            QVERIFY(s.read(reading, date).ok());
        QVERIFY(s.accounts->estimate(s.now(), u"01/05/2026"_s).ok());
        QVERIFY(s.read(u"1150"_s, u"01/06/2026"_s).ok());
        QCOMPARE(s.field(u"kegunaan"_s), u"30.00"_s);
        QCOMPARE(s.field(u"Bacaan_dahulu"_s), u"1120"_s);
    }

    void estimateRefused_data()
    {
        QTest::addColumn<int>("readings");
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("why");
        QTest::newRow("two real readings") << 2 << u"01/05/2026"_s << u"mempunyai 2"_s;
        QTest::newRow("no real reading") << 0 << u"01/05/2026"_s << u"mempunyai 0"_s;
        QTest::newRow("the date before the last") << 3 << u"01/03/2026"_s << u"mesti selepas"_s;
        QTest::newRow("no date") << 3 << u""_s << u"mesti selepas"_s;
    }
    void estimateRefused()
    {
        QFETCH(int, readings);
        QFETCH(QString, date);
        QFETCH(QString, why);
        Store s;
        const QList<std::pair<QString, QString>> taken{{u"1030"_s, u"31/01/2026"_s},
                                                       {u"1060"_s, u"02/03/2026"_s},
                                                       {u"1090"_s, u"01/04/2026"_s}};
        for (int i = 0; i < readings; ++i)
            QVERIFY(s.read(taken[i].first, taken[i].second).ok());
        const qsizetype entries = s.journal().size();
        const auto r = s.accounts->estimate(s.now(), date);
        QCOMPARE(r.status, Status::Refused);
        QVERIFY2(r.error.contains(why), qPrintable(r.error));
        QCOMPARE(s.journal().size(), entries);
        QCOMPARE(s.accounts->estimateOf(s.now(), date).usage.has_value(), false);
    }

    // "Pembetulan bacaan": the account put back to its figures before the reading and the new
    // one taken on them, in one entry; the earlier entry stays; twice over, still from the
    // figures before the first.
    void correction()
    {
        Store s;
        QVERIFY(s.read(u"1900"_s, u"01/02/2026"_s).ok()); // a digit too many
        QCOMPARE(s.field(u"Jumlah_perlu_bayar"_s), u"470.00"_s);
        for (const QString& again : {u"1090"_s, u"1080"_s}) {
            const auto r =
                s.accounts->correctReading(s.now(), again, u"02/02/2026"_s, u"Amaran dilihat"_s);
            QVERIFY2(r.ok(), qPrintable(r.error));
        }
        QCOMPARE(s.field(u"Bacaan_dahulu"_s), u"1000"_s);
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1080"_s);
        QCOMPARE(s.field(u"Tarikh_bacaan_dahulu"_s), u"01/01/2026"_s);
        QCOMPARE(s.field(u"Tarikh_bacaan_semasa"_s), u"02/02/2026"_s);
        QCOMPARE(s.field(u"kegunaan"_s), u"80.00"_s);
        QCOMPARE(s.field(u"Tunggakan"_s), u"20.00"_s);
        QCOMPARE(s.field(u"Jumlah_perlu_bayar"_s), u"60.00"_s);
        const auto e = s.journal();
        QCOMPARE(e.size(), 3);
        QCOMPARE(e[0].jenis, u"Bacaan baru"_s);
        QCOMPARE(e[0].bacaan, u"1900"_s);
        QCOMPARE(e[2].jenis, u"Pembetulan bacaan"_s);
        QCOMPARE(e[2].kegunaan, u"80.00"_s);
        QVERIFY2(e[2].catatan.contains(u"1090"_s) && e[2].catatan.endsWith(u"Amaran dilihat"_s),
                 qPrintable(e[2].catatan));
        QString why;
        QCOMPARE(store::journal::verifyAccounts(s.conn.database(), &why).differ, 0);
    }

    // A payment after the reading: the reading can no longer be taken again.
    void correctionRefusedAfterAPayment()
    {
        Store s;
        QVERIFY(s.read(u"1100"_s, u"01/02/2026"_s).ok());
        QVERIFY(s.accounts->payment(s.now(), u"70.00"_s, u"02/02/2026"_s).ok());
        const auto r = s.accounts->correctReading(s.now(), u"1090"_s, u"01/02/2026"_s);
        QCOMPARE(r.status, Status::Refused);
        QVERIFY2(r.error.contains(u"telah berubah"_s), qPrintable(r.error));
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1100"_s);
    }

    // "Batal bacaan": the account back as the reading found it, a "Batal bacaan" entry naming the
    // reading and the reason; refused with why once the account has a later entry.
    void cancellation()
    {
        Store s;
        QVERIFY(s.read(u"1100"_s, u"01/02/2026"_s).ok());
        const qint64 reading = s.journal().last().id;
        const auto r = s.accounts->cancelReading(reading, u"Salah meter"_s, s.now().version);
        QVERIFY2(r.ok(), qPrintable(r.error));
        for (const auto& [f, v] :
             {std::pair{u"Bacaan_semasa"_s, u"1000"_s}, std::pair{u"Bacaan_dahulu"_s, u"970"_s},
              std::pair{u"Tarikh_bacaan_semasa"_s, u"01/01/2026"_s},
              std::pair{u"kegunaan"_s, u"30.00"_s}, std::pair{u"Tunggakan"_s, u"5.00"_s},
              std::pair{u"Jumlah_perlu_bayar"_s, u"20.00"_s}})
            QCOMPARE(s.field(f), v);
        const auto e = s.journal().last();
        QCOMPARE(e.jenis, u"Batal bacaan"_s);
        QCOMPARE(e.kegunaan, u"-100.00"_s);
        QCOMPARE(e.caj, u"-50.00"_s);
        QVERIFY2(e.catatan.contains(u"1100"_s) && e.catatan.endsWith(u"Salah meter"_s),
                 qPrintable(e.catatan));
        // Now the cancellation is the last entry: the reading cannot be taken back twice.
        const auto again = s.accounts->cancelReading(reading, u"lagi"_s);
        QCOMPARE(again.status, Status::Refused);
        QVERIFY2(again.error.contains(u"entri selepasnya"_s), qPrintable(again.error));
    }

    void cancellationRefused_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<bool>("stale");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("why");
        QTest::newRow("no reason") << u"  "_s << false << false << u"tidak boleh kosong"_s;
        QTest::newRow("a later payment") << u"Salah"_s << false << true << u"Bayaran"_s;
        QTest::newRow("shown stale") << u"Salah"_s << true << false << store::staleText();
    }
    void cancellationRefused()
    {
        QFETCH(QString, reason);
        QFETCH(bool, stale);
        QFETCH(bool, paid);
        QFETCH(QString, why);
        Store s;
        QVERIFY(s.read(u"1100"_s, u"01/02/2026"_s).ok());
        const qint64 reading = s.journal().last().id;
        const qint64 shown = s.now().version;
        if (paid)
            QVERIFY(s.accounts->payment(s.now(), u"10.00"_s, u"02/02/2026"_s).ok());
        if (stale)
            s.db.exec(u"UPDATE bil_air SET \"Nama\" = 'Abu'"_s);
        const qsizetype entries = s.journal().size();
        const auto r = s.accounts->cancelReading(reading, reason, shown);
        QVERIFY(!r.ok());
        QVERIFY2(r.error.contains(why), qPrintable(r.error));
        QCOMPARE(s.journal().size(), entries);
        QVERIFY(s.field(u"Bacaan_semasa"_s) == u"1100"_s);
    }

    // A correction taken back lets the reading it replaced stand again; the estimate of an account
    // counts that reading.
    void correctionTakenBack()
    {
        Store s;
        QVERIFY(s.read(u"1100"_s, u"01/02/2026"_s).ok());
        QVERIFY(s.accounts->correctReading(s.now(), u"1050"_s, u"01/02/2026"_s).ok());
        const auto r = s.accounts->cancelReading(s.journal().last().id, u"Bacaan pertama betul"_s);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QCOMPARE(s.field(u"Bacaan_semasa"_s), u"1100"_s);
        QCOMPARE(s.field(u"kegunaan"_s), u"100.00"_s);
        QCOMPARE(s.field(u"Jumlah_perlu_bayar"_s), u"70.00"_s);
        // And it can be taken again, from the figures before it.
        QVERIFY(s.accounts->correctReading(s.now(), u"1040"_s, u"01/02/2026"_s).ok());
        QCOMPARE(s.field(u"Bacaan_dahulu"_s), u"1000"_s);
        QCOMPARE(s.field(u"Jumlah_perlu_bayar"_s), u"40.00"_s);
    }

    // The meter's digits are an edit: a "Kemaskini" entry; the version moves with them.
    void digits()
    {
        Store s;
        const qint64 v = s.now().version;
        QVERIFY(s.accounts->setDigits(s.now(), u" 5 "_s).ok());
        QCOMPARE(s.field(u"digit_meter"_s), u"5"_s);
        QCOMPARE(s.now().version, v + 1);
        QCOMPARE(s.journal().last().jenis, u"Kemaskini"_s);
        QCOMPARE(s.journal().last().perubahan, u"{\"digit_meter\":[null,\"5\"]}"_s);
        const auto r = s.accounts->setDigits(s.now(), u"3"_s);
        QCOMPARE(r.status, Status::Refused);
        QVERIFY(s.accounts->setDigits(s.now(), u""_s).ok());
        QCOMPARE(s.field(u"digit_meter"_s), QString());
        // An UPDATE from elsewhere that changes the digits moves the version too.
        const qint64 before = s.now().version;
        s.db.exec(u"UPDATE bil_air SET digit_meter = '6'"_s);
        QCOMPARE(s.now().version, before + 1);
    }
};

QTEST_MAIN(TestMeterStore)
#include "test_meter_store.moc"
