// The checks before a batch of bills on a small database: the selection's own figures, and the
// past readings the journal holds for the account each row copies.
#include "checks/past.h"
#include "checks/selection.h"
#include "reports/selection.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "support/testdb.h"

#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using store::journal::Kind;

namespace {

// The date every check here counts from, fixed so that the days in the expected texts never move:
// the default reading of 15/12/2026 is 7 days old, and one of 01/10/2026 is 82.
const QDate kToday(2026, 12, 22);

// A clean account of this cycle: 120 to 154, 34 used at 0.57, 25.00 owed before.
QMap<QString, QString> account(const QString& nama, const QMap<QString, QString>& over = {})
{
    // The figures agree with each other, so this account alone gives no reason to be listed: 154 -
    // 120 = 34, 34 x 0.57 = 19.38, and 25.00 + 19.38 + 0.00 = 44.38.
    QMap<QString, QString> a{{u"Nama"_s, nama},
                             {u"No"_s, nama.left(1)},
                             {u"Gerai"_s, u"Pasar"_s},
                             {u"BTRM"_s, u"10.00"_s},
                             {u"BTT"_s, u"05/11/2026"_s},
                             {u"Tarikh_bacaan_dahulu"_s, u"15/11/2026"_s},
                             {u"Tarikh_bacaan_semasa"_s, u"15/12/2026"_s},
                             {u"Bacaan_dahulu"_s, u"120"_s},
                             {u"Bacaan_semasa"_s, u"154"_s},
                             {u"kegunaan"_s, u"34.00"_s},
                             {u"harga"_s, u"0.57"_s},
                             {u"Bil_semasa"_s, u"19.38"_s},
                             {u"Tunggakan"_s, u"25.00"_s},
                             {u"lain_lain"_s, u"0.00"_s},
                             {u"Jumlah_perlu_bayar"_s, u"44.38"_s}};
    // Replaces only the columns named and works nothing out again. A case that changes a reading
    // must also give the usage, charge and total that follow from it, or it is listed for a wrong
    // sum as well.
    for (auto it = over.cbegin(); it != over.cend(); ++it)
        a[it.key()] = it.value();
    return a;
}

// A journal entry cut down to what these tests vary. Both texts stay empty for a kind that carries
// no reading, such as a payment.
struct Past
{
    Kind kind;
    QString bacaan, kegunaan;
};

// Journal entries of one account, in order.
void history(const TestDb& db, qint64 key, const QList<Past>& entries)
{
    store::Connection c(db.path());
    // QVERIFY leaves with a plain return, so it ends this helper and not the test that called it;
    // the helper must return void for the same reason.
    QVERIFY(c.open(nullptr));
    QString error;
    // The entries go out in list order through one writer, and that order decides which readings
    // count as the last ones. The first entry refused ends the loop with false.
    QVERIFY2(c.write(
                 [&](QSqlDatabase& d, QSqlError& err) {
                     store::journal::Writer out(d);
                     for (const Past& p : entries) {
                         store::journal::Draft draft;
                         draft.kind = p.kind;
                         draft.account = key;
                         draft.bacaan = p.bacaan;
                         draft.kegunaan = p.kegunaan;
                         if (!out.append(draft, err))
                             return false;
                     }
                     return true;
                 },
                 &error),
             qPrintable(error));
}

// Turns usages into new readings on a meter that starts at `from`: {30, 36, 34} gives readings
// 130, 166 and 200 with usages 30.00, 36.00 and 34.00. The readings need not lead up to the
// account's own, since the expected medians come from the usages.
QList<Past> readings(const QList<int>& usages, int from = 100)
{
    QList<Past> out;
    for (int u : usages)
        out << Past{Kind::BacaanBaru, QString::number(from += u), u"%1.00"_s.arg(u)};
    return out;
}

// Opens a new connection and reads the stored limits again at each call, so a test can change a
// setting between two calls and see its effect. Gives nullopt when the connection does not open,
// which is not the same as an empty list.
std::optional<QList<checks::Listed>> checked(const QString& location, QString* error = nullptr)
{
    store::Connection c(location);
    if (!c.open(error))
        return std::nullopt;
    return checks::checkSelection(c.database(), checks::storedLimits(c.database()), kToday, error);
}
std::optional<QList<checks::Listed>> checked(const TestDb& db, QString* error = nullptr)
{
    return checked(db.path(), error);
}

// Fills the selection with the accounts of a block, as they stand at the call; accounts must
// therefore be added first. With `tambah` the rows already selected are kept and the new ones
// follow them. A location instead of a TestDb lets a test act as another counter.
bool lihat(const QString& location, const QString& block, bool tambah = false)
{
    store::Connection c(location);
    return c.open(nullptr) && reports::salin(c, block, tambah, nullptr) == reports::Salin::Copied;
}
bool lihat(const TestDb& db, const QString& block, bool tambah = false)
{
    return lihat(db.path(), block, tambah);
}

// The account each row of the selection copies, in the selection's order; empty where a row
// keeps none.
QStringList copied(const TestDb& db)
{
    store::Connection c(db.path());
    if (!c.open(nullptr))
        return {};
    QSqlQuery q(c.database());
    // `asal` is the key of the account copied, while `turutan` in this table is the row's own
    // place. The two differ as soon as blocks are selected out of order.
    q.exec(u"SELECT asal FROM bil_air_aktif ORDER BY turutan"_s);
    QStringList out;
    while (q.next())
        out << (q.isNull(0) ? QString() : q.value(0).toString());
    return out;
}

// One line per listed account, its name and then its reasons, so a single comparison covers who is
// listed, why, and in what order.
QStringList shown(const QList<checks::Listed>& listed)
{
    QStringList out;
    for (const auto& l : listed)
        out << l.nama + u": "_s + checks::reasons(l.found);
    return out;
}

} // namespace

class TestSelectionChecks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A selection of every kind of account, each named with its reasons, in its order.
    void aMixOfAccounts()
    {
        TestDb db;
        // The account with nothing wrong: its usage of 34 equals the median of 30, 36 and 34, so
        // the expected list leaves it out.
        db.addAccount(account(u"Ali"_s)); // 1
        // 500 - 160 = 340, charged 193.80, and 218.80 with the 25.00 owed. The sums are right, so
        // only the comparison with past usages can name this account.
        db.addAccount(account(u"Bakar"_s, {{u"Bacaan_dahulu"_s, u"160"_s},
                                           {u"Bacaan_semasa"_s, u"500"_s},
                                           {u"kegunaan"_s, u"340.00"_s},
                                           {u"Bil_semasa"_s, u"193.80"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"218.80"_s}})); // 2
        db.addAccount(account(u"Chong"_s, {{u"Bacaan_dahulu"_s, u"154"_s},
                                           {u"Bacaan_semasa"_s, u"120"_s},
                                           {u"kegunaan"_s, u"-34.00"_s},
                                           {u"Bil_semasa"_s, u"3.00"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"28.00"_s}})); // 3
        // One sen above 25.00 + 19.38 = 44.38, the smallest difference two decimals can show.
        db.addAccount(account(u"Dewi"_s, {{u"Jumlah_perlu_bayar"_s, u"44.39"_s}}));  // 4
        db.addAccount(account(u"Esah"_s, {{u"Tarikh_bacaan_dahulu"_s, u"01/09/2026"_s},
                                          {u"Tarikh_bacaan_semasa"_s, u"01/10/2026"_s}})); // 5
        // -64.38 + 19.38 = -45.00, so the total agrees with its parts and the only reason left is
        // that it is negative.
        db.addAccount(account(
            u"Fatimah"_s, {{u"Tunggakan"_s, u"-64.38"_s}, {u"Jumlah_perlu_bayar"_s, u"-45.00"_s}}));
        // The same figures as Bakar under another name; only the shorter history makes its reason
        // differ.
        db.addAccount(account(u"Gopal"_s, {{u"Bacaan_dahulu"_s, u"160"_s},
                                           {u"Bacaan_semasa"_s, u"500"_s},
                                           {u"kegunaan"_s, u"340.00"_s},
                                           {u"Bil_semasa"_s, u"193.80"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"218.80"_s}})); // 7
        db.addAccount(account(u"Hamid"_s, {{u"Bacaan_semasa"_s, u"120"_s},
                                           {u"kegunaan"_s, u"0.00"_s},
                                           {u"Bil_semasa"_s, u"3.00"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"28.00"_s}}));
        // Ali and Bakar with three readings before this one, whose own entry is the last; Gopal
        // with two only, compared with the other accounts of his block.
        history(db, 1, readings({30, 36, 34}) << Past{Kind::BacaanBaru, u"154"_s, u"34.00"_s});
        // The median is 34 over 3 readings, and 340 is above 3 x 34 = 102. Were this reading's own
        // entry counted too, the text would say 4 readings and a median of 35.
        history(db, 2, readings({30, 34, 36}) << Past{Kind::BacaanBaru, u"500"_s, u"340.00"_s});
        history(db, 7, readings({34, 36}) << Past{Kind::BacaanBaru, u"500"_s, u"340.00"_s});
        QVERIFY(lihat(db, u"Semua"_s));

        QString error;
        const auto listed = checked(db, &error);
        QVERIFY2(listed, qPrintable(error));
        // Gopal has seven other accounts in his block, yet five are counted. That fits leaving out
        // Chong's -34 and Hamid's 0, which leaves 34, 34, 34, 34 and 340, median 34. Chong and
        // Hamid each get one reason only, with no comparison of usage added to it.
        QCOMPARE(
            shown(*listed),
            (QStringList{
                u"Bakar: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s,
                u"Chong: Bacaan semasa 120 lebih kecil daripada bacaan dahulu 154."_s,
                u"Dewi: Jumlah perlu bayar 44.39 bukan tunggakan 25.00 + bil semasa 19.38 + "
                u"lain-lain 0.00 = "
                "44.38."_s,
                u"Esah: Tarikh bacaan semasa 01/10/2026 sudah 82 hari, lebih daripada 45 hari: "
                u"tiada bacaan "
                "kitaran ini."_s,
                u"Fatimah: Jumlah perlu bayar -45.00 negatif: akaun ini berbaki kredit."_s,
                u"Gopal: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 5 akaun lain "
                u"gerai Pasar "
                "(akaun ini belum ada 3 bacaan)."_s,
                u"Hamid: Kegunaan sifar: bacaan dahulu 120, bacaan semasa 120."_s}));
        QCOMPARE(listed->value(0).no, u"B"_s);
        QCOMPARE(listed->value(0).gerai, u"Pasar"_s);
        // `row` is the key of the selection's row, not of the account. Bakar is the first one
        // listed but the second row selected, hence value(1).
        QCOMPARE(listed->value(0).row,
                 db.column(u"bil_air_aktif"_s, u"turutan"_s).value(1).toLongLong());
    }

    // From RM 100,000 on a total payable a few sen off its parts is named as any other: the sum
    // is made in sen.
    void largeTotalsToTheSen()
    {
        TestDb db;
        db.addAccount(account(u"Ali"_s, {{u"Tunggakan"_s, u"100,000.00"_s},
                                         {u"Jumlah_perlu_bayar"_s, u"100,019.38"_s}}));
        db.addAccount(account(u"Bakar"_s, {{u"Tunggakan"_s, u"100,000.00"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"100,019.40"_s}}));
        db.addAccount(account(u"Chong"_s, {{u"Tunggakan"_s, u"123,456.78"_s},
                                           {u"lain_lain"_s, u"5.00"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"123,481.20"_s}}));
        db.addAccount(account(u"Dewi"_s, {{u"Tunggakan"_s, u"1,234,567.00"_s},
                                          {u"Jumlah_perlu_bayar"_s, u"1,234,586.00"_s}}));
        QVERIFY(lihat(db, u"Semua"_s));
        QString error;
        const auto listed = checked(db, &error);
        QVERIFY2(listed, qPrintable(error));
        QCOMPARE(
            shown(*listed),
            (QStringList{u"Bakar: Jumlah perlu bayar 100,019.40 bukan tunggakan 100,000.00 + "
                         u"bil semasa 19.38 + lain-lain 0.00 = 100,019.38."_s,
                         u"Chong: Jumlah perlu bayar 123,481.20 bukan tunggakan 123,456.78 + "
                         u"bil semasa 19.38 + lain-lain 5.00 = 123,481.16."_s,
                         u"Dewi: Jumlah perlu bayar 1,234,586.00 bukan tunggakan "
                         u"1,234,567.00 + bil semasa 19.38 + lain-lain 0.00 = 1,234,586.38."_s}));
    }

    // The past readings are those of the account the row copies, whatever the row's place.
    void pastReadByTheAccountCopied()
    {
        TestDb db;
        const auto tenfold = account(u"Bakar"_s, {{u"Gerai"_s, u"Tamu"_s},
                                                  {u"Bacaan_dahulu"_s, u"160"_s},
                                                  {u"Bacaan_semasa"_s, u"500"_s},
                                                  {u"kegunaan"_s, u"340.00"_s},
                                                  {u"Bil_semasa"_s, u"193.80"_s},
                                                  {u"Jumlah_perlu_bayar"_s, u"218.80"_s}});
        db.addAccount(account(u"Ali"_s));
        db.addAccount(tenfold);
        // The two histories are set so that a mix-up shows. Read by row place, Bakar's 340 would
        // meet a median of 340 and Ali's 34 a median of 34, and neither would be listed.
        history(db, 1, readings({300, 340, 360}));
        history(db, 2, readings({30, 34, 36}));
        // Block Tamu first, then Pasar: the rows' keys no longer follow the accounts' keys.
        QVERIFY(lihat(db, u"Tamu"_s));
        QVERIFY(lihat(db, u"Pasar"_s, true));
        // A row put in the selection by an older program keeps no account: its own figures only.
        db.addAccount(tenfold, u"bil_air_aktif"_s);
        // Confirms the setup before the checks run: row 1 copies account 2, row 2 copies account
        // 1, and the third row names none.
        QCOMPARE(copied(db), (QStringList{u"2"_s, u"1"_s, QString()}));

        const auto listed = checked(db);
        QVERIFY(listed);
        // Bakar's 340 is above 3 x 34 = 102, and Ali's 34 is below 340 / 3, about 113.3. The third
        // row has the same high usage but no past to compare with, and its own sums agree, so it
        // is not listed.
        QCOMPARE(
            shown(*listed),
            (QStringList{
                u"Bakar: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s,
                u"Ali: Kegunaan 34.00 kurang daripada 1/3 median 340.00 bagi 3 bacaan terakhir."_s}));
    }

    // The limit N as stored; the last six readings only.
    void limitsAsStored()
    {
        TestDb db;
        db.addAccount(account(u"Bakar"_s, {{u"kegunaan"_s, u"100.00"_s},
                                           {u"Bacaan_semasa"_s, u"220"_s},
                                           {u"Bil_semasa"_s, u"57.00"_s},
                                           {u"Jumlah_perlu_bayar"_s, u"82.00"_s}}));
        // Seven readings: the first, of 1 each, is no longer one of the last six.
        history(db, 1, readings({1, 1, 1, 1, 30, 30, 34}));
        QVERIFY(lihat(db, u"Semua"_s));
        // The last six usages are 1, 1, 1, 30, 30 and 34; the median of an even count is the mean
        // of the middle two, (1 + 30) / 2 = 15.50. All seven would give 30. The usage of 100 is
        // above 3 x 15.50 = 46.50.
        QCOMPARE(
            shown(*checked(db)),
            QStringList{
                u"Bakar: Kegunaan 100.00 lebih daripada 3 kali median 15.50 bagi 6 bacaan terakhir."_s});
        // 7 x 15.50 = 108.50 is above the usage of 100, so nothing is listed; at 6 the bound is
        // 93.00 and the account comes back.
        db.exec(u"INSERT INTO tetapan (kunci, nilai) VALUES ('had_kegunaan', '7')"_s);
        QCOMPARE(shown(*checked(db)), QStringList{});
        db.exec(u"UPDATE tetapan SET nilai = '6' WHERE kunci = 'had_kegunaan'"_s);
        QCOMPARE(
            shown(*checked(db)),
            QStringList{
                u"Bakar: Kegunaan 100.00 lebih daripada 6 kali median 15.50 bagi 6 bacaan terakhir."_s});
        // A stored value that is no valid limit counts as the default.
        db.exec(u"UPDATE tetapan SET nilai = 'banyak' WHERE kunci = 'had_kegunaan'"_s);
        QCOMPARE(checked(db)->size(), 1);
        QVERIFY(checked(db)->value(0).found.value(0).reason.contains(u"3 kali"_s));
        // D as stored.
        db.exec(u"INSERT INTO tetapan (kunci, nilai) VALUES ('had_hari', '6')"_s);
        // From 15/12 to 22/12 is 7 days, one more than the limit of 6. The reason stands second
        // because the one about usage, still at the default limit, comes first.
        QCOMPARE(
            checked(db)->value(0).found.value(1).reason,
            u"Tarikh bacaan semasa 15/12/2026 sudah 7 hari, lebih daripada 6 hari: tiada bacaan kitaran ini."_s);
    }

    // Readings written month by month for every account, read the same whether SQLite walks
    // them by account (through their index) or in the order they were written (without it).
    void readingsInEitherOrder()
    {
        TestDb db;
        const auto tenfold = [](const QString& nama) {
            return account(nama, {{u"Bacaan_dahulu"_s, u"160"_s},
                                  {u"Bacaan_semasa"_s, u"500"_s},
                                  {u"kegunaan"_s, u"340.00"_s},
                                  {u"Bil_semasa"_s, u"193.80"_s},
                                  {u"Jumlah_perlu_bayar"_s, u"218.80"_s}});
        };
        db.addAccount(tenfold(u"Ali"_s));
        db.addAccount(account(u"Bakar"_s));
        db.addAccount(tenfold(u"Chong"_s));
        // Each month writes accounts 3, 1, 2 in turn, so no account's entries lie together in the
        // journal. Usages are 30 + key + month: 31 to 34 for account 1, median 32.50, and 33 to 36
        // for account 3, median 34.50. Bakar's 34 is close to his own median of 33.50.
        for (int month = 0; month < 4; ++month)
            for (qint64 key : {3, 1, 2})
                history(db, key,
                        {{Kind::BacaanBaru, QString::number(100 + month),
                          u"%1.00"_s.arg(30 + key + month)}});
        QVERIFY(lihat(db, u"Semua"_s));
        const QStringList expected{
            u"Ali: Kegunaan 340.00 lebih daripada 3 kali median 32.50 bagi 4 bacaan terakhir."_s,
            u"Chong: Kegunaan 340.00 lebih daripada 3 kali median 34.50 bagi 4 bacaan terakhir."_s};
        QCOMPARE(shown(*checked(db)), expected);
        // Without the index SQLite has no ready order by account to follow. The same result shows
        // that the check does not lean on the order in which rows happen to arrive.
        db.exec(u"DROP INDEX sejarah_bacaan"_s);
        QCOMPARE(shown(*checked(db)), expected);
    }

    void emptySelection()
    {
        TestDb db;
        // The reading falls from 120 to 100, which would be listed if the account were selected.
        // lihat() is not called, so the result must be an empty list, and not a failure.
        db.addAccount(account(u"Chong"_s, {{u"Bacaan_semasa"_s, u"100"_s}}));
        const auto listed = checked(db);
        QVERIFY(listed);
        QVERIFY(listed->isEmpty());
    }

    void unreadableSelection()
    {
        TestDb db;
        db.exec(u"DROP TABLE bil_air_aktif"_s);
        QString error;
        // A selection that cannot be read must give nullopt and a reason. An empty list would tell
        // the caller that no bill needs attention.
        QVERIFY(!checked(db, &error));
        QVERIFY2(error.contains(u"bil_air_aktif"_s), qPrintable(error));
    }

    // On a server every counter checks its own selection: its rows, the names of those only their
    // past names, the accounts changed after its own "Lihat"; never another counter's.
    void eachCounterChecksItsOwnSelection()
    {
        // Must come before serverAt() is dereferenced below, which needs a database on a server.
        if (!TestDb::onServer())
            QSKIP("Only on a server: the file is one counter's.");
        TestDb db;
        const auto tenfold = [](const QString& nama, const QString& gerai) {
            return account(nama, {{u"Gerai"_s, gerai},
                                  {u"Bacaan_dahulu"_s, u"160"_s},
                                  {u"Bacaan_semasa"_s, u"500"_s},
                                  {u"kegunaan"_s, u"340.00"_s},
                                  {u"Bil_semasa"_s, u"193.80"_s},
                                  {u"Jumlah_perlu_bayar"_s, u"218.80"_s}});
        };
        db.addAccount(
            account(u"Ali"_s, {{u"Gerai"_s, u"A"_s}, {u"Jumlah_perlu_bayar"_s, u"44.39"_s}}));
        db.addAccount(tenfold(u"Bakar"_s, u"A"_s));
        db.addAccount(account(u"Chong"_s, {{u"Gerai"_s, u"B"_s}}));
        db.addAccount(tenfold(u"Dewi"_s, u"B"_s));
        for (qint64 key : {2, 4})
            history(db, key, readings({30, 34, 36}));
        // The same database reached under another counter's name: the location differs in the
        // counter alone, so any difference in the results comes from whose selection is read.
        auto other = *store::serverAt(db.path());
        other.counter = u"Kaunter 2"_s;
        const QString two = store::locationOf(other);
        QVERIFY(lihat(db, u"A"_s));
        // Selects without `tambah`, so it also shows that one counter's new selection leaves the
        // other's rows in place.
        QVERIFY(lihat(two, u"B"_s));
        const QStringList first{
            u"Ali: Jumlah perlu bayar 44.39 bukan tunggakan 25.00 + bil semasa 19.38 + lain-lain "
            u"0.00 = 44.38."_s,
            u"Bakar: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s};
        const QStringList second{
            u"Dewi: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s};
        QString error;
        auto listed = checked(db, &error);
        QVERIFY2(listed, qPrintable(error));
        QCOMPARE(shown(*listed), first);
        listed = checked(two, &error);
        QVERIFY2(listed, qPrintable(error));
        QCOMPARE(shown(*listed), second);

        // An account of the second counter's selection changed: that counter is told, not the
        // first.
        db.exec(u"UPDATE bil_air SET \"Nama\" = 'Chong Wei' WHERE turutan = 3"_s);
        QCOMPARE(shown(*checked(db)), first);
        // The row still says "Chong" because it keeps the values copied at the selection, while
        // the account is now "Chong Wei". His row comes before Dewi's, so his reason leads the
        // list.
        QCOMPARE(
            shown(*checked(two)),
            QStringList{u"Chong: Berubah selepas Lihat: akaun ini telah diubah selepas senarai "
                        u"dibuat; bilnya akan dicetak dengan angka semasa Lihat."_s}
                << second);
    }

    // At the reading: the usages of the account's own last six readings, the opening balance
    // counted when it carries a usage.
    void pastUsagesOfOneAccount()
    {
        TestDb db;
        db.addAccount(account(u"Ali"_s));
        db.addAccount(account(u"Bakar"_s));
        // Account 1's entries are written in parts, with account 2's between them and with a
        // payment and a correction among them, so both the account and the kind have to be told
        // apart.
        history(db, 1, {{Kind::BakiAwal, u"100"_s, u"28.00"_s}, {Kind::Bayaran, {}, {}}});
        history(db, 2, readings({500, 500, 500}));
        history(db, 1, readings({30, 36}));
        history(db, 1, {{Kind::Kemaskini, u"999"_s, u"999.00"_s}});
        // Stays open while history() writes through connections of its own; the later reads on it
        // must see those entries.
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        // Oldest first: the opening balance's 28, then 30 and 36. The payment has no usage, and
        // the correction's 999 is not taken for a reading.
        QCOMPARE(checks::pastUsages(c.database(), 1), (QList<double>{28, 30, 36}));
        history(db, 1, readings({1, 2, 3, 4}));
        // Seven readings now, so the oldest, 28, drops out and six remain.
        QCOMPARE(checks::pastUsages(c.database(), 1), (QList<double>{30, 36, 1, 2, 3, 4}));
        QCOMPARE(checks::pastUsages(c.database(), 2), (QList<double>{500, 500, 500}));
        QCOMPARE(checks::pastUsages(c.database(), 3), QList<double>{});
        // A new account's entry of zero is no reading.
        history(db, 3, {{Kind::AkaunBaru, u"0"_s, u"0.00"_s}});
        QCOMPARE(checks::pastUsages(c.database(), 3), QList<double>{});
    }

    // Both reads of the journal read the index of its readings alone, not the whole journal.
    void readingsReadThroughTheirIndex()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: SQLite's plan of the reads, which a server plans its own way.");
        TestDb db;
        store::Connection c(db.path());
        QVERIFY(c.open(nullptr));
        // Column 3 of SQLite's answer is the text of a step. All steps are joined, so an added
        // one, such as a temporary tree for sorting, makes the comparison fail.
        const auto plan = [&](const QString& sql) {
            QSqlQuery q(c.database());
            q.exec(u"EXPLAIN QUERY PLAN "_s + sql);
            QStringList out;
            while (q.next())
                out << q.value(3).toString();
            return out.join(u"; ");
        };
        const QString kinds = store::journal::readingKinds();
        // A covering index answers from its own entries without reading the table, and the lack of
        // a sorting step shows that it already yields the order by account and id. The SQL is
        // written out here, so a change to the read in the checks has to be repeated in this text.
        QCOMPARE(
            plan(
                u"SELECT turutan, jenis, bacaan, kegunaan FROM sejarah WHERE %1 ORDER BY turutan, id"_s
                    .arg(kinds)),
            u"SCAN sejarah USING COVERING INDEX sejarah_bacaan"_s);
        // For one account the plan is a search on `turutan`, not a scan. The newest entries come
        // first with no sorting step, as the index can be walked backwards.
        QCOMPARE(
            plan(u"SELECT jenis, kegunaan FROM sejarah WHERE turutan = 1 AND %1 ORDER BY id DESC"_s
                     .arg(kinds)),
            u"SEARCH sejarah USING COVERING INDEX sejarah_bacaan (turutan=?)"_s);
    }
};

// Supplies main(). The class with Q_OBJECT is defined in this source file and not in a header, so
// moc's output has to be included after it.
QTEST_MAIN(TestSelectionChecks)
#include "test_selection_checks.moc"
