// Every reader of a stored amount against one table of cases: the store's reading of a text, of
// its bytes and of a value as QtSql hands it over, the checks' reading of the bytes and of the
// texts, the kept totals, and, through the engine the test runs on (the SQLite file, or a server
// in the _pg run), the kept totals made again from the rows, the checks of a selection and the
// selection's copy made by "Lihat". Each gives the amount (or no amount, and why) the table gives.
#include "checks/rules.h"
#include "checks/selection.h"
#include "reports/selection.h"
#include "reports/totals.h"
#include "store/engine/dialect.h"
#include "store/engine/sqlite_handle.h"
#include "store/figures/money.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "support/amount_findings.h"
#include "support/testdb.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QtTest>
#include <sqlite3.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using money::Why;

Q_DECLARE_METATYPE(kelumbar::money::Why)

namespace {

constexpr qint64 kNone = std::numeric_limits<qint64>::min();
const QDate kToday(2026, 12, 22);

// An account in order but for its money fields: a reading of this cycle above the last one.
QMap<QString, QVariant> inOrder(const QString& nama)
{
    return {{u"Nama"_s, nama},
            {u"No"_s, u"1"_s},
            {u"Gerai"_s, u"A"_s},
            {u"Bacaan_dahulu"_s, u"100"_s},
            {u"Bacaan_semasa"_s, u"110"_s},
            {u"kegunaan"_s, u"10"_s},
            {u"Tarikh_bacaan_dahulu"_s, u"18/11/2026"_s},
            {u"Tarikh_bacaan_semasa"_s, u"18/12/2026"_s},
            {u"Tunggakan"_s, u"0.00"_s},
            {u"Bil_semasa"_s, u"0.00"_s},
            {u"lain_lain"_s, u"0.00"_s},
            {u"Jumlah_perlu_bayar"_s, u"0.00"_s},
            {u"BTRM"_s, u"0.00"_s}};
}

// A row written as another writer would: each value bound with its own type (a whole number as
// an integer), the fields not given "0".
bool insertRow(QSqlDatabase& db, const QString& table, const QMap<QString, QVariant>& fields,
               QString* error)
{
    QStringList cols, marks;
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        cols << u"\"%1\""_s.arg(it.key());
        marks << u"?"_s;
    }
    QSqlQuery q(db);
    q.prepare(u"INSERT INTO %1 (%2) VALUES (%3)"_s.arg(table, cols.join(u','), marks.join(u',')));
    for (const QVariant& v : fields)
        q.addBindValue(v);
    if (!q.exec()) {
        *error = q.lastError().text();
        return false;
    }
    return true;
}

const checks::Listed* listed(const QList<checks::Listed>& all, const QString& nama)
{
    for (const checks::Listed& l : all)
        if (l.nama == nama)
            return &l;
    return nullptr;
}

} // namespace

class TestAmountReaders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        checks::setToday([] { return kToday; });
    }

    void everyReaderAgrees_data()
    {
        QTest::addColumn<QVariant>("value"); // as stored: a text, an integer, or no value
        QTest::addColumn<qint64>("sen");     // kNone: no amount
        QTest::addColumn<Why>("why");
        const auto amount = [](const char* name, const QVariant& v, qint64 sen) {
            QTest::newRow(name) << v << sen << Why::NotANumber;
        };
        const auto none = [](const char* name, const QVariant& v, Why why) {
            QTest::newRow(name) << v << kNone << why;
        };
        amount("the largest amount", u"999,999,999,999,999.99"_s, money::kMaxSen);
        amount("the largest, plain", u"999999999999999.99"_s, money::kMaxSen);
        amount("the largest, negative", u"-999,999,999,999,999.99"_s, -money::kMaxSen);
        none("half a sen past the largest", u"999,999,999,999,999.995"_s, Why::TooLarge);
        none("sixteen digits", u"1000000000000000"_s, Why::TooLarge);
        amount("negative", u"-5.70"_s, -570);
        amount("thousands separators", u"1,234.50"_s, 123450);
        amount("thousands separators, negative", u"-1,234,567.89"_s, -123456789);
        none("a separator misplaced", u"12,34.50"_s, Why::NotANumber);
        amount("three decimals, half up", u"2.675"_s, 268);
        amount("three decimals, half away from zero", u"-0.125"_s, -13);
        amount("many decimals, below half", u"2.674999999"_s, 267);
        none("empty", u""_s, Why::NotANumber);
        none("no value", QVariant(), Why::NotANumber);
        none("text", u"tiada"_s, Why::NotANumber);
        none("a currency", u"RM5.00"_s, Why::NotANumber);
        amount("blanks around", u"  12.50  "_s, 1250);
        amount("a tab before", u"\t7"_s, 700);
        none("blanks only", u"   "_s, Why::NotANumber);
        none("a blank inside", u"1 234.50"_s, Why::NotANumber);
        none("a lone minus", u"-"_s, Why::NotANumber);
        none("a lone point", u"."_s, Why::NotANumber);
        amount("0.5", u"0.5"_s, 50);
        amount(".5", u".5"_s, 50);
        amount("-.5", u"-.5"_s, -50);
        amount("a whole number as text", u"25"_s, 2500);
        amount("a whole number as an integer", QVariant(qlonglong(25)), 2500);
        amount("a negative integer", QVariant(qlonglong(-7)), -700);
        amount("zero as an integer", QVariant(qlonglong(0)), 0);
        amount("the largest whole amount as an integer", QVariant(qlonglong(999999999999999)),
               99999999999999900);
        none("an integer of sixteen digits", QVariant(qlonglong(1000000000000000)), Why::TooLarge);
        none("the largest integer", QVariant(std::numeric_limits<qlonglong>::max()), Why::TooLarge);
    }

    // The readers that need no engine.
    void everyReaderAgrees()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, sen);
        QFETCH(Why, why);
        const bool isAmount = sen != kNone;
        const QString text = money::storedText(value);
        const QByteArray utf8 = text.toUtf8();

        for (const money::Read& r : {money::storedValue(value), money::stored(QStringView(text)),
                                     money::stored(QByteArrayView(utf8))}) {
            QCOMPARE(bool(r), isAmount);
            if (isAmount)
                QCOMPARE(r->count(), sen);
            else
                QCOMPARE(r.why, why);
        }
        QCOMPARE(checks::bytes::sen(utf8), isAmount ? std::optional(sen) : std::nullopt);

        // The checks on the texts: the field holds an amount, and the sum sees it to the sen.
        const auto found = [&](const QString& total) {
            return checks::money({text, u"0.00"_s, u"0.00"_s, total, u"0.00"_s});
        };
        if (isAmount) {
            QVERIFY(found(money::text(money::Sen::of(sen))).isEmpty() || sen < 0);
            QVERIFY(!saysSumWrong(found(money::text(money::Sen::of(sen)))));
            const qint64 other = sen == money::kMaxSen ? sen - 1 : sen + 1;
            QVERIFY(saysSumWrong(found(money::text(money::Sen::of(other)))));
        } else {
            QVERIFY(saysNoAmount(found(u"0.00"_s), u"Tunggakan"));
        }

        store::kept::Totals t;
        t.add({text, text, text, text, text}, 1);
        for (int i = 0; i < store::kept::kSums; ++i) {
            QCOMPARE(t.sums[size_t(i)].count(), isAmount ? sen : 0);
            QCOMPARE(t.tooLarge[size_t(i)], why == Why::TooLarge);
        }
        reports::BlockTotals b;
        b.add([&](const QString&) { return text; });
        for (size_t i = 0; i < b.sums.size(); ++i) {
            QCOMPARE(b.sums[i].count(), isAmount ? sen : 0);
            QCOMPARE(b.tooLarge[i], why == Why::TooLarge);
        }
    }

    // Through the engine: rows holding the value as another writer stored it, read by the
    // engine's own fast paths.
    void throughTheEngine_data() { everyReaderAgrees_data(); }
    void throughTheEngine()
    {
        QFETCH(QVariant, value);
        QFETCH(qint64, sen);
        QFETCH(Why, why);
        const bool isAmount = sen != kNone;
        // Another amount beside it, to the sen: the sum of the checks holds exactly or is out by
        // one.
        const qint64 exact = isAmount ? sen : 0;
        const qint64 other = exact == money::kMaxSen ? exact - 1 : exact + 1;

        TestDb db;
        QVERIFY(db.ok());
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QSqlDatabase d = c.database();
        const QString selection = store::dialect::ownTable(d, u"bil_air_aktif"_s);
        QString error;
        {
            // The accounts: the value in all five money fields.
            auto all = inOrder(u"semua"_s);
            for (const auto& f : store::kept::sumFields())
                all[f] = value;
            QVERIFY2(insertRow(d, u"bil_air"_s, all, &error), qPrintable(error));
            // The selection: the value as arrears with a total that adds up, and with one that
            // is out by a sen; as the total payable beside arrears that match it.
            auto arrears = inOrder(u"tunggakan"_s);
            arrears[u"Tunggakan"_s] = value;
            arrears[u"Jumlah_perlu_bayar"_s] = money::text(money::Sen::of(exact));
            auto off = inOrder(u"selisih"_s);
            off[u"Tunggakan"_s] = value;
            off[u"Jumlah_perlu_bayar"_s] = money::text(money::Sen::of(other));
            auto total = inOrder(u"jumlah"_s);
            total[u"Jumlah_perlu_bayar"_s] = value;
            total[u"Tunggakan"_s] = money::text(money::Sen::of(exact));
            auto paid = inOrder(u"bayaran"_s);
            paid[u"BTRM"_s] = value;
            for (const auto& row : {arrears, off, total, paid})
                QVERIFY2(insertRow(d, selection, row, &error), qPrintable(error));
        }

        // The kept totals made again from the rows, and those a store keeps from one account's
        // row as it reads it: the same.
        QSqlError err;
        QVERIFY(c.write([&](QSqlDatabase& w, QSqlError& e) { return store::kept::rebuild(w, e); },
                        nullptr));
        const auto kept = store::kept::totalsOf(d, u"A"_s);
        QVERIFY(kept);
        QCOMPARE(kept->count, qint64(1));
        for (int i = 0; i < store::kept::kSums; ++i) {
            QCOMPARE(kept->sums[size_t(i)].count(), exact);
            QCOMPARE(kept->tooLarge[size_t(i)], why == Why::TooLarge);
        }
        QSqlQuery key(d);
        QVERIFY(key.exec(u"SELECT turutan FROM bil_air"_s) && key.next());
        const auto placed = store::kept::placedOf(d, key.value(0).toLongLong(), err);
        QVERIFY(placed);
        store::kept::Totals fromRow;
        fromRow.add(placed->sums, 1);
        QCOMPARE(fromRow, *kept);

        // The checks of the selection, on the engine's own walk of its rows.
        const auto found = checks::checkSelection(d, checks::Limits{}, kToday, &error);
        QVERIFY2(found, qPrintable(error));
        const auto of = [&](const QString& nama) {
            const checks::Listed* l = listed(*found, nama);
            return l ? l->found : checks::Findings{};
        };
        QCOMPARE(saysNoAmount(of(u"tunggakan"_s), u"Tunggakan"), !isAmount);
        QCOMPARE(saysSumWrong(of(u"tunggakan"_s)), false);
        QCOMPARE(saysSumWrong(of(u"selisih"_s)), isAmount);
        QCOMPARE(saysNoAmount(of(u"jumlah"_s), u"Jumlah perlu bayar"), !isAmount);
        QCOMPARE(saysSumWrong(of(u"jumlah"_s)), false);
        QCOMPARE(saysNoAmount(of(u"bayaran"_s), u"Bayaran Terakhir RM"), !isAmount);
        // An account in order is named for nothing else: its figures were read on their bytes.
        if (isAmount && sen >= 0) {
            QVERIFY(!listed(*found, u"tunggakan"_s));
            QVERIFY(!listed(*found, u"jumlah"_s));
        }

        // "Lihat" copies the account into the selection, its last payment in the money format:
        // the same amount, or the text as it was.
        QVERIFY(reports::emptySelection(c, &error));
        QVERIFY(reports::salin(c, u"A"_s, false, &error) == reports::Salin::Copied);
        QSqlQuery copied(d);
        QVERIFY(copied.exec(u"SELECT \"Tunggakan\", \"BTRM\" FROM %1"_s.arg(selection)));
        QVERIFY(copied.next());
        for (int i = 0; i < 2; ++i) {
            const money::Read r = money::storedValue(copied.value(i));
            QCOMPARE(r.sen, isAmount ? std::optional(money::Sen::of(sen)) : std::nullopt);
            if (!isAmount)
                QCOMPARE(r.why, why);
            if (isAmount && i == 1)
                QCOMPARE(copied.value(i).toString(), money::text(*r));
            else if (i == 0 || why == Why::NotANumber)
                QCOMPARE(money::storedText(copied.value(i)), money::storedText(value));
        }
        const auto shown = reports::blockTotals(d, u"A"_s, &error);
        QVERIFY(shown);
        for (size_t i = 0; i < shown->sums.size(); ++i) {
            QCOMPARE(shown->sums[i].count(), exact);
            QCOMPARE(shown->tooLarge[i], why == Why::TooLarge);
        }
    }

    // A real number in a column of no type, as a file written by another program may hold it:
    // the text every reader reads is the text SQLite gives of it, through its C interface and
    // through QtSql alike.
    void realNumbersReadAsSQLiteWritesThem_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("half") << 0.5 << u"0.5"_s;
        QTest::newRow("whole") << 100.0 << u"100.0"_s;
        QTest::newRow("negative") << -1234.5 << u"-1234.5"_s;
        QTest::newRow("zero") << 0.0 << u"0.0"_s;
        QTest::newRow("fifteen digits") << 123456789012345.67 << u"123456789012346.0"_s;
        QTest::newRow("sixteen digits") << 1e15 << u"1.0e+15"_s;
        QTest::newRow("small") << 0.00001 << u"1.0e-05"_s;
        QTest::newRow("seventeen digits of a sum") << 0.1 + 0.2 << u"0.3"_s;
        QTest::newRow("below half a sen by the last bit") << 1.0049999999999997 << u"1.005"_s;
    }
    void realNumbersReadAsSQLiteWritesThem()
    {
        if (TestDb::onServer())
            QSKIP("A server's accounts hold texts only.");
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(money::storedText(value), text);

        TestDb db;
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        QSqlDatabase d = c.database();
        // The file's own text of the value.
        {
            sqlite3_stmt* st = nullptr;
            QCOMPARE(sqlite3_prepare_v2(store::sqliteHandle(d), "SELECT CAST(?1 AS TEXT)", -1, &st,
                                        nullptr),
                     SQLITE_OK);
            sqlite3_bind_double(st, 1, value);
            QCOMPARE(sqlite3_step(st), SQLITE_ROW);
            QCOMPARE(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                     text);
            sqlite3_finalize(st);
        }
        // A file whose total payable has no type of its own, holding the real number.
        QSqlQuery q(d);
        QVERIFY(q.exec(u"PRAGMA writable_schema = ON"_s));
        QVERIFY(
            q.exec(u"UPDATE sqlite_master SET sql = replace(sql, '\"Jumlah_perlu_bayar\" TEXT', "
                   "'\"Jumlah_perlu_bayar\"') WHERE name = 'bil_air'"_s));
        QVERIFY(q.exec(u"PRAGMA writable_schema = OFF"_s));
        c.close();
        QVERIFY(c.open(nullptr));
        d = c.database();
        QString error;
        auto row = inOrder(u"nyata"_s);
        row[u"Jumlah_perlu_bayar"_s] = value;
        QVERIFY2(insertRow(d, u"bil_air"_s, row, &error), qPrintable(error));
        QSqlQuery type(d);
        QVERIFY(type.exec(u"SELECT typeof(\"Jumlah_perlu_bayar\"), turutan FROM bil_air"_s) &&
                type.next());
        QCOMPARE(type.value(0).toString(), u"real"_s);
        QCOMPARE(money::storedText(QVariant(value)), text);

        // The account kept as a store keeps it (its row read through QtSql), then compared with
        // the totals made again from the rows, as the start compares them: no drift.
        const qint64 key = type.value(1).toLongLong();
        type.finish();
        QVERIFY(c.write(
            [&](QSqlDatabase& w, QSqlError& e) {
                const auto p = store::kept::placedOf(w, key, e);
                return p && store::kept::added(w, *p, e);
            },
            nullptr));
        QSqlError err;
        QCOMPARE(store::kept::drifted(d, err), std::optional(false));
        const auto placed = store::kept::placedOf(d, key, err);
        QVERIFY(placed);
        QCOMPARE(placed->sums[3], text);
    }
};

QTEST_GUILESS_MAIN(TestAmountReaders)
#include "test_amount_readers.moc"
