// The checks of the account screen: at the second "Ok" of "Bacaan Baru" and of "Bayaran", a
// question names what looks wrong before the screen's own question.
#include "checks/rules.h"
#include "screen.h"
#include "store/journal/journal.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"

#include <QApplication>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;

namespace {

// The question that opens a reading and the one that ends it share the title "Bacaan Baru", so
// tests tell them apart by this text.
const QString kPastiNilai = u"Anda pasti dengan nilai yang telah dimasukkan?"_s;

// Reads the journal through a connection of its own, so a test sees what was written to the
// database and not what the screen holds.
QList<kelumbar::store::journal::Entry> entries(const TestDb& db, qint64 account)
{
    kelumbar::store::Connection c(db.path());
    c.open(nullptr);
    return kelumbar::store::journal::entriesOf(c.database(), account);
}

// "Bacaan baru" entries of an account with these usages, as past readings.
void pastReadings(const TestDb& db, qint64 account, const QList<int>& usages)
{
    kelumbar::store::Connection c(db.path());
    QVERIFY(c.open(nullptr));
    QVERIFY(c.write(
        [&](QSqlDatabase& d, QSqlError& err) {
            kelumbar::store::journal::Writer out(d);
            int reading = 0;
            for (int u : usages) {
                kelumbar::store::journal::Draft draft;
                draft.kind = kelumbar::store::journal::Kind::BacaanBaru;
                draft.account = account;
                // The readings add up while the usages stay as given: 30, 36 and 34 are stored
                // with the readings 30, 66 and 100.
                draft.bacaan = QString::number(reading += u);
                draft.kegunaan = u"%1.00"_s.arg(u);
                if (!out.append(draft, err))
                    return false;
            }
            return true;
        },
        nullptr));
}

// Keeps the order in which the dialogs came, so one comparison proves both which questions were
// asked and that no other came between them.
QStringList titles(const ScriptedDialogs& d)
{
    QStringList out;
    for (const auto& s : d.shown)
        out << s.title;
    return out;
}

// "Bacaan Baru" with the reading and date typed, the answers given in turn.
void takeReading(Screen& s, const QString& reading, const QString& date,
                 std::initializer_list<bool> answers)
{
    // All answers are queued before the first click. The first goes to the question that opens the
    // entry, the next to a warning if one comes, otherwise to the screen's own question. Without a
    // warning, an answer meant for it is left in the queue.
    for (bool a : answers)
        a ? s.d.yes() : s.d.no();
    s.click(u"Command1"_s);
    s.type(9, reading);
    s.type(7, date);
    s.click(u"Command1"_s);
}

} // namespace

class TestForm6Checks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // "Tidak" leaves the entry open with the reading typed; corrected, it goes as it always has.
    void tidakKeepsTheEntryOpen()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Bacaan_semasa"_s, u"154"_s}}));
        QVERIFY(s.open());
        takeReading(s, u"160"_s, u"23/12/2026"_s, {true, false});

        QCOMPARE(s.d.shown.size(), 2);
        const auto asked = s.d.shown[1];
        QCOMPARE(asked.kind, Kind::Question);
        QCOMPARE(asked.title, u"Semakan Bacaan"_s);
        QCOMPARE(asked.icon, Icon::Exclamation);
        QCOMPARE(asked.buttons, (QStringList{u"Ya"_s, u"Tidak"_s}));
        QCOMPARE(asked.defaultButton, 1);
        QCOMPARE(
            asked.text,
            u"Tarikh bacaan semasa 23/12/2026 belum tiba (hari ini 22/12/2026).\n\nTeruskan juga?"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE((QStringList{s.t(7), s.t(8), s.t(9)}),
                 (QStringList{u"23/12/2026"_s, u"154"_s, u"160"_s}));
        QVERIFY(s.box(9)->isEnabled());
        QCOMPARE(s.colour(9), QColor(0, 255, 0));
        QCOMPARE(QApplication::focusWidget(), s.box(9));
        QVERIFY(!s.button(u"Command15"_s)->isEnabled());
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"154"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);

        // Corrected: nothing to say, the screen's own question, stored with no note.
        s.type(7, u"15/12/2026"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.d.shown.size(), 3);
        QCOMPARE(s.d.shown[2].title, u"Bacaan Baru"_s);
        QCOMPARE(s.d.shown[2].text, kPastiNilai);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"160"_s);
        QCOMPARE(s.stored(u"kegunaan"_s), u"6.00"_s);
        const auto e = entries(s.db, 1);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].catatan, QString());
        QCOMPARE(s.d.unanswered, 0);
    }

    // "Ya" goes on to the screen's own question; taken, the entry says the warning was passed.
    void yaReachesTheQuestion_data()
    {
        QTest::addColumn<bool>("taken"); // the answer to "Anda pasti dengan nilai..."
        QTest::newRow("taken") << true;
        QTest::newRow("cancelled at the screen's question") << false;
    }
    void yaReachesTheQuestion()
    {
        QFETCH(bool, taken);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Bacaan_semasa"_s, u"154"_s}}));
        QVERIFY(s.open());
        takeReading(s, u"160"_s, u"23/12/2026"_s, {true, true, taken});
        QCOMPARE(titles(s.d),
                 (QStringList{u"Bacaan Baru"_s, u"Semakan Bacaan"_s, u"Bacaan Baru"_s}));
        QCOMPARE(s.d.shown[2].text, kPastiNilai);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        if (!taken) { // the screen's own way back: as before the first click, nothing stored
            QCOMPARE((QStringList{s.t(8), s.t(9)}), (QStringList{u"100"_s, u"154"_s}));
            QCOMPARE(s.db.count(u"sejarah"_s), 0);
            return;
        }
        // The figures are the screen's own.
        QCOMPARE((QStringList{s.t(8), s.t(9), s.t(10), s.t(14)}),
                 (QStringList{u"154"_s, u"160"_s, u"6.00"_s, u"3.42"_s}));
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"160"_s);
        const auto e = entries(s.db, 1);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Bacaan baru"_s);
        QCOMPARE(e[0].bacaan, u"160"_s);
        QCOMPARE(
            e[0].catatan,
            u"Amaran dilihat dan diteruskan: Tarikh bacaan semasa 23/12/2026 belum tiba (hari ini 22/12/2026)."_s);
    }

    // The usage the reading gives, against the account's own past readings in the journal.
    void usageAgainstThePast_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<QString>("kali"); // stored had_kegunaan; empty: none stored
        QTest::addColumn<QString>("reason");
        // The stored reading is 120, so 460 gives a usage of 340. The past usages 30, 34 and 36
        // have the median 34, and 340 is above 3 * 34 = 102.
        QTest::newRow("tenfold")
            << u"460"_s << QString()
            << u"Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 bacaan terakhir."_s;
        // 222 - 120 = 102, which equals 3 * 34: the limit itself raises no warning.
        QTest::newRow("exactly three times") << u"222"_s << QString() << QString();
        QTest::newRow("as usual") << u"154"_s << QString() << QString();
        // 130 - 120 = 10, below 34 / 3, which is about 11.33.
        QTest::newRow("below a third")
            << u"130"_s << QString()
            << u"Kegunaan 10.00 kurang daripada 1/3 median 34.00 bagi 3 bacaan terakhir."_s;
        // The stored setting replaces the 3: 12 * 34 = 408 is above 340, so nothing is asked. With
        // 9 in the next row the limit is 306 and the warning returns, naming the 9.
        QTest::newRow("tenfold, N 12") << u"460"_s << u"12"_s << QString();
        QTest::newRow("tenfold, N 9")
            << u"460"_s << u"9"_s
            << u"Kegunaan 340.00 lebih daripada 9 kali median 34.00 bagi 3 bacaan terakhir."_s;
    }
    void usageAgainstThePast()
    {
        QFETCH(QString, reading);
        QFETCH(QString, kali);
        QFETCH(QString, reason);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        // The second account's usages are ten times as high so that mixing them in would show: the
        // six together have the median 168, and 340 would no longer be above three times that.
        pastReadings(s.db, 1, {30, 36, 34});
        pastReadings(s.db, 2, {300, 360, 340}); // another account's past does not count
        // The setting is written before the screen opens. Rows without one leave it unstored and
        // expect the limit of 3.
        if (!kali.isEmpty()) {
            kelumbar::store::Connection c(s.db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(kelumbar::store::settings::store(c, u"had_kegunaan"_s, kali, u"3"_s, nullptr));
        }
        QVERIFY(s.open());
        takeReading(s, reading, u"15/12/2026"_s, {true, true, true});
        if (reason.isEmpty()) {
            QCOMPARE(titles(s.d), (QStringList{u"Bacaan Baru"_s, u"Bacaan Baru"_s}));
            QCOMPARE(s.d.pending(), 1); // the answer meant for a warning is left over
        } else {
            QCOMPARE(titles(s.d),
                     (QStringList{u"Bacaan Baru"_s, u"Semakan Bacaan"_s, u"Bacaan Baru"_s}));
            QCOMPARE(s.d.shown[1].text, reason + u"\n\nTeruskan juga?"_s);
        }
        // Stored in every row: a warning answered with "Ya" does not hold the reading back.
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), reading);
    }

    // The date typed: the future, too old, found and asked; a date that does not exist, text
    // after it, refused before any question (nothing may store them).
    void readingDate_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("reason");
        QTest::newRow("this cycle") << u"15/12/2026"_s << QString();
        QTest::newRow("exactly 45 days old") << u"07/11/2026"_s << QString();
        QTest::newRow("emptied") << QString() << QString();
        const QString refused =
            u" bukan tarikh yang sah: tidak disimpan. Tarikh ditulis hh/bb/tttt, contohnya "
            "01/12/2026."_s;
        QTest::newRow("no such day")
            << u"31/02/2026"_s << u"Tarikh bacaan semasa \"31/02/2026\""_s + refused;
        QTest::newRow("text after it")
            << u"15/12/2026 pagi"_s << u"Tarikh bacaan semasa \"15/12/2026 pagi\""_s + refused;
        QTest::newRow("tomorrow")
            << u"23/12/2026"_s
            << u"Tarikh bacaan semasa 23/12/2026 belum tiba (hari ini 22/12/2026)."_s;
        QTest::newRow("46 days old")
            << u"06/11/2026"_s
            << u"Tarikh bacaan semasa 06/11/2026 sudah 46 hari, lebih daripada 45 hari: tiada "
               "bacaan kitaran ini."_s;
    }
    void readingDate()
    {
        QFETCH(QString, date);
        QFETCH(QString, reason);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        takeReading(s, u"154"_s, date, {true, reason.isEmpty()}); // "Tidak" to a warning
        if (reason.isEmpty()) {
            QCOMPARE(titles(s.d), (QStringList{u"Bacaan Baru"_s, u"Bacaan Baru"_s}));
            QCOMPARE(s.stored(u"Tarikh_bacaan_semasa"_s), date);
            return;
        }
        if (reason.contains(u"tidak disimpan"_s)) {
            QCOMPARE(titles(s.d), (QStringList{u"Bacaan Baru"_s, u"Mesej"_s}));
            QCOMPARE(s.d.shown[1].kind, Kind::Notice);
            QCOMPARE(s.d.shown[1].text, reason);
            QCOMPARE(QApplication::focusWidget(), s.box(7));
        } else {
            QCOMPARE(titles(s.d), (QStringList{u"Bacaan Baru"_s, u"Semakan Bacaan"_s}));
            QCOMPARE(s.d.shown[1].text, reason + u"\n\nTeruskan juga?"_s);
        }
        QCOMPARE(s.t(7), date);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }

    // At the second "Ok" of "Bayaran": a negative payment, or more than twice the total.
    void payment_data()
    {
        QTest::addColumn<QString>("paid");
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("reason");
        // Twice the total is 2 * 44.38 = 88.76. A payment of 443.80 is above it, while 88.76
        // itself, in the last row, is not questioned.
        QTest::newRow("a digit too many, Tidak")
            << u"443.80"_s << false
            << u"Bayaran 443.80 lebih daripada dua kali jumlah perlu bayar 44.38."_s;
        QTest::newRow("a digit too many, Ya")
            << u"443.80"_s << true
            << u"Bayaran 443.80 lebih daripada dua kali jumlah perlu bayar 44.38."_s;
        // The reason names the amount with two decimals, -5.00, although -5 was typed.
        QTest::newRow("negative, Ya") << u"-5"_s << true << u"Bayaran -5.00 negatif."_s;
        QTest::newRow("exactly twice") << u"88.76"_s << true << QString();
    }
    void payment()
    {
        QFETCH(QString, paid);
        QFETCH(bool, goOn);
        QFETCH(QString, reason);
        Screen s;
        // The total has to fit its parts: 19.38 + 25.00 = 44.38.
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s,
                                {{u"Bil_semasa"_s, u"19.38"_s},
                                 {u"Tunggakan"_s, u"25.00"_s},
                                 {u"Jumlah_perlu_bayar"_s, u"44.38"_s}}));
        QVERIFY(s.open());
        s.d.yes();
        // An answer for the warning is queued only where one is expected; an extra "Tidak" would
        // otherwise reach the screen's own question. After "Tidak" to a warning, the "Ya" queued
        // last stays unused.
        if (!reason.isEmpty())
            goOn ? s.d.yes() : s.d.no();
        s.d.yes();
        s.click(u"Command2"_s);
        s.type(18, paid);
        s.click(u"Command2"_s);
        if (reason.isEmpty()) {
            QCOMPARE(titles(s.d), (QStringList{u"Bayaran"_s, u"Bayaran"_s, u"Mesej"_s}));
            QCOMPARE(entries(s.db, 1).value(0).catatan, QString());
            return;
        }
        QCOMPARE(s.d.shown[1].title, u"Semakan Bayaran"_s);
        QCOMPARE(s.d.shown[1].icon, Icon::Exclamation);
        QCOMPARE(s.d.shown[1].text, reason + u"\n\nTeruskan juga?"_s);
        if (!goOn) {
            QCOMPARE(s.d.shown.size(), 2);
            QCOMPARE(s.button(u"Command2"_s)->text(), u"Ok"_s);
            QCOMPARE(s.t(18), paid);
            QVERIFY(s.box(18)->isEnabled());
            // The refused payment has touched neither the stored total nor the journal.
            QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"44.38"_s);
            QCOMPARE(s.db.count(u"sejarah"_s), 0);
            return;
        }
        QCOMPARE(titles(s.d),
                 (QStringList{u"Bayaran"_s, u"Semakan Bayaran"_s, u"Bayaran"_s, u"Mesej"_s}));
        QCOMPARE(s.d.shown[2].text, kPastiNilai);
        // The first receipt of a new database is number 000001. Its year comes from the computer's
        // clock, not from the fixed day of the date checks, so the expected text is built at run
        // time.
        QCOMPARE(s.d.shown[3].text,
                 u"Telah Dibayar. Cetak resit %1/000001?"_s.arg(QDate::currentDate().year()));
        const auto e = entries(s.db, 1);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Bayaran"_s);
        // The reason follows the same opening words as at a reading, so both kinds of entry record
        // a passed warning alike.
        QCOMPARE(e[0].catatan, u"Amaran dilihat dan diteruskan: "_s + reason);
    }
};

QTEST_MAIN(TestForm6Checks)
#include "test_form6_checks.moc"
