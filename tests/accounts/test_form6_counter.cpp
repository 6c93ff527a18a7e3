// A month at the counter on the account screen: the ways out of every entry, the go-to that
// says when a block has no account, the spelling of a block offered, the checks that were
// missing at the reading and the fixed bill, and the keystrokes a round of readings is spared.
#include "checks/ask.h"
#include "history/history.h"
#include "screen.h"
#include "store/journal/journal.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;
using ui::Icon;

namespace {

const QString kPastiNilai = u"Anda pasti dengan nilai yang telah dimasukkan?"_s;

QStringList storedRow(const Screen& s, int r = 0)
{
    QStringList out;
    for (const auto& f : store::bilAir().fields)
        out << s.stored(f.name, r);
    return out;
}

QList<store::journal::Entry> entries(const TestDb& db, qint64 account)
{
    store::Connection c(db.path());
    c.open(nullptr);
    return store::journal::entriesOf(c.database(), account);
}

// Journal entries of the account, as the screen would have written them.
void past(const TestDb& db, qint64 account, store::journal::Kind kind, const QList<int>& usages,
          const QString& caj = u"19.38"_s)
{
    store::Connection c(db.path());
    QVERIFY(c.open(nullptr));
    QVERIFY(c.write(
        [&](QSqlDatabase& d, QSqlError& err) {
            store::journal::Writer out(d);
            int reading = 0;
            for (int u : usages) {
                store::journal::Draft draft;
                draft.kind = kind;
                draft.account = account;
                draft.bacaan = QString::number(reading += u);
                draft.kegunaan = u"%1.00"_s.arg(u);
                draft.caj = caj;
                if (!out.append(draft, err))
                    return false;
            }
            return true;
        },
        nullptr));
}

} // namespace

class TestForm6Counter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // --- Ways out ---------------------------------------------------------------------------

    // Enter in "Pergi Ke" does what its "Ok" does: the block matched in upper case, blanks at
    // its ends ignored. A block without an account leaves the account shown and says so. The
    // keys go where the keyboard sends them: to the box, which has the focus.
    void goTo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("said");
        QTest::newRow("lower case") << u"tamu"_s << u"Chong"_s << QString();
        QTest::newRow("blanks at the ends") << u"  Pasar Besar "_s << u"Abu"_s << QString();
        QTest::newRow("no such block")
            << u"Tiada"_s << u"Bala"_s << u"Tiada akaun bagi gerai ini."_s;
        // Typed on the keyboard too, the start of a block is not completed into the block.
        QTest::newRow("part of a block")
            << u"PASAR"_s << u"Bala"_s << u"Tiada akaun bagi gerai ini."_s;
    }
    void goTo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, said);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Gerai A"_s));
        s.db.addAccount(account(u"Abu"_s, u"PASAR BESAR"_s));
        s.db.addAccount(account(u"Bala"_s, u"Gerai A"_s));
        s.db.addAccount(account(u"Chong"_s, u"TAMU"_s));
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Bala"_s);
        // Clicked into and typed over, with the keys going where the keyboard sends them.
        s.combo()->lineEdit()->clear();
        QTest::mouseClick(s.combo()->lineEdit(), Qt::LeftButton);
        QVERIFY(s.combo()->hasFocus());
        Screen::keys(typed);
        Screen::key(Qt::Key_Return);
        QCOMPARE(s.t(1), shown);
        if (said.isEmpty()) {
            QVERIFY(s.d.shown.isEmpty());
            return;
        }
        QCOMPARE(s.d.shown.size(), 1);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().title, u"Mesej"_s);
        QCOMPARE(s.d.last().text, said);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        // The account shown is the one the cursor stands on: the moves go on from it.
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Chong"_s);
    }

    // Escape cancels whatever entry is open, as its own way back does: nothing is stored, the
    // boxes show the account as stored and the buttons come back.
    void escapeCancels_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("asks");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("idle");
        QTest::addColumn<bool>("onItsButton"); // Escape with the keyboard on a button, not a box
        QTest::newRow("Kemaskini") << u"Command5"_s << false << 1 << u"Kemaskini"_s << false;
        QTest::newRow("Kemaskini, on its button")
            << u"Command5"_s << false << 3 << u"Kemaskini"_s << true;
        QTest::newRow("Baru") << u"Command6"_s << false << 1 << u"Baru"_s << false;
        QTest::newRow("Ubah Harga") << u"Command12"_s << false << 12 << u"Ubah Harga"_s << false;
        QTest::newRow("Bil Tetap") << u"Command4"_s << true << 14 << u"Bil Tetap"_s << false;
        QTest::newRow("Bacaan Baru") << u"Command1"_s << true << 9 << u"Bacaan Baru"_s << false;
        QTest::newRow("Bacaan Baru, on its button")
            << u"Command1"_s << true << 7 << u"Bacaan Baru"_s << true;
        QTest::newRow("Bayaran") << u"Command2"_s << true << 18 << u"Bayaran"_s << false;
    }
    void escapeCancels()
    {
        QFETCH(QString, button);
        QFETCH(bool, asks);
        QFETCH(int, box);
        QFETCH(QString, idle);
        QFETCH(bool, onItsButton);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        const QStringList shown = s.texts();
        const QStringList stored = storedRow(s);
        if (asks)
            s.d.yes();
        s.click(button);
        QVERIFY(s.button(button)->text() != idle);
        s.type(box, u"77"_s);
        if (onItsButton)
            s.button(button)->setFocus(Qt::TabFocusReason); // tabbed on to the entry's button
        Screen::key(Qt::Key_Escape);
        QCOMPARE(s.button(button)->text(), idle);
        QCOMPARE(s.texts(), shown);
        QCOMPARE(storedRow(s), stored);
        QCOMPARE(s.db.count(u"bil_air"_s), 2);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
        QVERIFY(!s.box(box)->isEnabled());
        QVERIFY(s.button(u"Command15"_s)->isEnabled());
        QVERIFY(!s.button(u"Command10"_s)->isEnabled());
        QCOMPARE(s.d.shown.size(), asks ? 1 : 0);
    }

    // "Kemaskini" shows "Batal" beside "Simpan" while editing: the boxes go back to the stored
    // figures and nothing is stored.
    void kemaskiniBatal()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        auto* batal = s.button(u"Command22"_s);
        QVERIFY(batal);
        QCOMPARE(batal->text(), u"Batal"_s);
        QCOMPARE(batal->accessibleName(), u"Batal"_s);
        QVERIFY(!batal->isVisible());
        const QStringList shown = s.texts();
        s.click(u"Command5"_s);
        QVERIFY(batal->isVisible() && batal->isEnabled());
        s.type(1, u"Ahmad"_s);
        s.type(17, u"1.00"_s);
        s.check(3)->setChecked(true);
        batal->click();
        QVERIFY(!batal->isVisible());
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Kemaskini"_s);
        QCOMPARE(s.texts(), shown);
        QCOMPARE(s.stored(u"Nama"_s), u"Ali"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
        QVERIFY(!s.check(3)->isChecked());
        QVERIFY(!s.check(3)->isVisible());
        QVERIFY(s.d.shown.isEmpty());
    }

    // "Ubah Harga" on a price of 0 or no number says why it cannot go on and how; a new price of
    // 0 or no number keeps the box open and says so.
    void ubahHargaSaysWhy_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed"); // empty: the box does not open
        QTest::addColumn<QString>("said");
        const QString kemaskini =
            u" Harga akaun ini tidak dapat diubah dengan \"Ubah Harga\": tetapkan harganya "
            "melalui \"Kemaskini\", taip harga dalam ruangan Caj Harga, kemudian tekan "
            "\"Simpan\"."_s;
        const QString escape = u" Taip harga baru, atau tekan Escape untuk membatalkan."_s;
        QTest::newRow("stored 0") << u"0"_s << QString() << u"Harga 0 ialah sifar."_s + kemaskini;
        QTest::newRow("stored 0.00")
            << u"0.00"_s << QString() << u"Harga 0.00 ialah sifar."_s + kemaskini;
        QTest::newRow("stored no number")
            << u"tiada"_s << QString()
            << u"Nilai dalam ruangan Caj Harga bukan nombor."_s + kemaskini;
        QTest::newRow("new price 0") << u"0.57"_s << u"0"_s << u"Harga 0 ialah sifar."_s + escape;
        QTest::newRow("new price no number")
            << u"0.57"_s << u"enam"_s << u"Nilai dalam ruangan Caj Harga bukan nombor."_s + escape;
    }
    void ubahHargaSaysWhy()
    {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(QString, said);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"harga"_s, stored}}));
        QVERIFY(s.open());
        const QStringList before = storedRow(s);
        s.click(u"Command12"_s);
        if (!typed.isEmpty()) {
            QCOMPARE(s.button(u"Command12"_s)->text(), u"Ok"_s);
            s.type(12, typed);
            s.click(u"Command12"_s);
        }
        QCOMPARE(s.d.shown.size(), 1);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().title, u"Mesej"_s);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text, said);
        QCOMPARE(storedRow(s), before);
        // Opening: the box stays closed. Closing: it stays open with what was typed, to mend.
        QCOMPARE(s.button(u"Command12"_s)->text(), typed.isEmpty() ? u"Ubah Harga"_s : u"Ok"_s);
        QCOMPARE(s.box(12)->isEnabled(), !typed.isEmpty());
        if (!typed.isEmpty())
            QCOMPARE(s.t(12), typed);
    }

    // The delete question names the account and its total payable, as stored.
    void padamNamesTheAccount()
    {
        Screen s;
        s.db.addAccount(account(u"Siti Aminah"_s, u"PASAR BESAR"_s,
                                {{u"No"_s, u"PB07"_s}, {u"Jumlah_perlu_bayar"_s, u"1234.5"_s}}));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(1,
               u"Lain"_s); // typed over, not yet stored: the question names the account as stored
        s.d.no();
        s.click(u"Command10"_s);
        QCOMPARE(s.d.shown[0].kind, Kind::Question);
        QCOMPARE(s.d.shown[0].title, u"Padam..."_s);
        QCOMPARE(s.d.shown[0].text,
                 u"Padam akaun Siti Aminah (PASAR BESAR PB07), jumlah perlu bayar RM 1,234.50?"_s);
        QCOMPARE(s.d.shown[0].defaultButton, 1);
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
    }

    // --- Block names that differ only in case --------------------------------------------

    // "Simpan" and "Baru" with a block that differs from an existing one only in letter case or
    // blanks at its ends ask to use that spelling: "Ya" stores it, "Tidak" the text typed.
    void spellingOffered_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ya");
        QTest::addColumn<QString>("asked"); // empty: no question
        QTest::addColumn<QString>("stored");
        for (const auto& [button, name] :
             {std::pair{u"Command6"_s, "Baru"}, std::pair{u"Command5"_s, "Simpan"}}) {
            QTest::addRow("%s, lower case, Ya", name)
                << button << u"pasar ikan"_s << true << u"Gunakan ejaan PASAR IKAN?"_s
                << u"PASAR IKAN"_s;
            QTest::addRow("%s, lower case, Tidak", name)
                << button << u"pasar ikan"_s << false << u"Gunakan ejaan PASAR IKAN?"_s
                << u"pasar ikan"_s;
            QTest::addRow("%s, a blank at the end", name)
                << button << u"PASAR IKAN "_s << true << u"Gunakan ejaan PASAR IKAN?"_s
                << u"PASAR IKAN"_s;
            QTest::addRow("%s, as spelt", name)
                << button << u"PASAR IKAN"_s << true << QString() << u"PASAR IKAN"_s;
            QTest::addRow("%s, another block", name)
                << button << u"Pasar Ikan Baru"_s << true << QString() << u"Pasar Ikan Baru"_s;
        }
    }
    void spellingOffered()
    {
        QFETCH(QString, button);
        QFETCH(QString, typed);
        QFETCH(bool, ya);
        QFETCH(QString, asked);
        QFETCH(QString, stored);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"PASAR IKAN"_s));
        s.db.addAccount(account(u"Abu"_s, u"PASAR IKAN"_s));
        s.db.addAccount(account(u"Chong"_s, u"Pasar Ikan"_s)); // spelt otherwise by one account
        s.db.addAccount(account(u"Dolah"_s, u"TAMU"_s));
        QVERIFY(s.open());
        s.click(u"Command16"_s); // Dolah, to be edited or followed by the new account
        s.click(button);
        if (button == u"Command6")
            s.type(1, u"Esah"_s);
        s.type(3, typed);
        ya ? s.d.yes() : s.d.no();
        s.click(button);
        if (asked.isEmpty()) {
            QVERIFY(s.d.shown.isEmpty());
        } else {
            QCOMPARE(s.d.shown.size(), 1);
            QCOMPARE(s.d.shown[0].kind, Kind::Question);
            QCOMPARE(s.d.shown[0].text, asked);
            QCOMPARE(s.d.shown[0].buttons, (QStringList{u"Ya"_s, u"Tidak"_s}));
        }
        QCOMPARE(s.t(3), stored);
        const int row = button == u"Command6" ? 4 : 3;
        QCOMPARE(s.db.count(u"bil_air"_s), button == u"Command6" ? 5 : 4);
        QCOMPARE(s.stored(u"Gerai"_s, row), stored);
        QCOMPARE(s.button(button)->text(), button == u"Command6" ? u"Baru"_s : u"Kemaskini"_s);
    }

    // An account being edited is not its own existing spelling: the only account spelt so is
    // asked nothing, whatever it is spelt.
    void spellingOfItselfIsNotOffered()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar Ikan"_s));
        s.db.addAccount(account(u"Abu"_s, u"TAMU"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(3, u"PASAR IKAN"_s);
        s.click(u"Command5"_s);
        QVERIFY(s.d.shown.isEmpty());
        QCOMPARE(s.stored(u"Gerai"_s), u"PASAR IKAN"_s);
    }

    // --- Checks that were missing ------------------------------------------------------------

    // A reading of more than nine digits is no meter reading: refused before any question, the
    // entry open to mend it.
    void moreDigitsThanAMeter_data()
    {
        QTest::addColumn<QString>("reading");
        QTest::addColumn<bool>("refused");
        QTest::newRow("25 digits") << u"1234567890123456789012345"_s << true;
        QTest::newRow("10 digits") << u"1000000000"_s << true;
        QTest::newRow("with separators") << u"1,000,000,000"_s << true;
        QTest::newRow("9 digits") << u"999999999"_s << false;
        QTest::newRow("9 digits and a fraction") << u"999999999.5"_s << false;
    }
    void moreDigitsThanAMeter()
    {
        QFETCH(QString, reading);
        QFETCH(bool, refused);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        s.type(9, reading);
        s.type(7, u"15/12/2026"_s);
        s.d.yes().yes(); // past any warning, then "Anda pasti dengan nilai yang telah dimasukkan?"
        s.click(u"Command1"_s);
        if (!refused) {
            QCOMPARE(s.stored(u"Bacaan_semasa"_s), reading);
            return;
        }
        QCOMPARE(s.d.shown.size(), 2);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text,
                 u"Bacaan semasa %1 lebih daripada 9 digit: bukan bacaan meter."_s.arg(reading));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(s.t(9), reading);
        QVERIFY(s.box(9)->hasFocus());
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"120"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }

    // A reading dated before the previous reading's date is named at the reading.
    void dateBeforeThePrevious_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("reason");
        QTest::newRow("a day before")
            << u"14/12/2026"_s
            << u"Tarikh bacaan semasa 14/12/2026 lebih awal daripada tarikh bacaan dahulu "
               "15/12/2026."_s;
        QTest::newRow("the same day") << u"15/12/2026"_s << QString();
        QTest::newRow("after") << u"20/12/2026"_s << QString();
    }
    void dateBeforeThePrevious()
    {
        QFETCH(QString, date);
        QFETCH(QString, reason);
        Screen s;
        s.db.addAccount(
            account(u"Ali"_s, u"Pasar"_s, {{u"Tarikh_bacaan_semasa"_s, u"15/12/2026"_s}}));
        QVERIFY(s.open());
        s.d.yes().no(); // "Tidak" to a warning
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        s.type(7, date);
        s.click(u"Command1"_s);
        if (reason.isEmpty()) {
            QCOMPARE(s.d.last().text, kPastiNilai);
            return;
        }
        QCOMPARE(s.d.last().title, u"Semakan Bacaan"_s);
        QCOMPARE(s.d.last().text, reason + u"\n\nTeruskan juga?"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        QCOMPARE(s.t(7), date);
    }

    // From the first cycle: with fewer than three past readings of its own the usage is compared
    // with the median usage of the other accounts of its block, when three of them have one.
    void firstCycleUsage_data()
    {
        QTest::addColumn<QList<int>>("own");    // the account's own past usages
        QTest::addColumn<QStringList>("block"); // the usages of the other accounts of its block
        QTest::addColumn<QString>("reading");   // previous reading 120
        QTest::addColumn<QString>("reason");
        const QStringList three{u"30.00"_s, u"34.00"_s, u"40.00"_s};
        QTest::newRow("ten times the block's")
            << QList<int>{} << three << u"460"_s
            << u"Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 akaun "
               "lain gerai Pasar (akaun ini belum ada 3 bacaan)."_s;
        QTest::newRow("a tenth of the block's")
            << QList<int>{34, 36} << three << u"123"_s
            << u"Kegunaan 3.00 kurang daripada 1/3 median 34.00 bagi 3 akaun lain "
               "gerai Pasar (akaun ini belum ada 3 bacaan)."_s;
        QTest::newRow("near the block's") << QList<int>{} << three << u"160"_s << QString();
        QTest::newRow("two others only")
            << QList<int>{} << QStringList{u"30.00"_s, u"34.00"_s} << u"460"_s << QString();
        QTest::newRow("others without a usage")
            << QList<int>{} << QStringList{u"30.00"_s, u"34.00"_s, u"0.00"_s} << u"460"_s
            << QString();
        QTest::newRow("its own past counts from three")
            << QList<int>{300, 340, 360} << three << u"460"_s << QString();
    }
    void firstCycleUsage()
    {
        QFETCH(QList<int>, own);
        QFETCH(QStringList, block);
        QFETCH(QString, reading);
        QFETCH(QString, reason);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        int n = 0;
        for (const QString& usage : block)
            s.db.addAccount(account(u"Lain %1"_s.arg(++n), u"Pasar"_s, {{u"kegunaan"_s, usage}}));
        s.db.addAccount(
            account(u"Tamu"_s, u"Tamu"_s, {{u"kegunaan"_s, u"1.00"_s}})); // another block
        past(s.db, keyOf(s.db, 0), store::journal::Kind::BacaanBaru, own);
        QVERIFY(s.open());
        s.d.yes().no(); // "Tidak" to a warning
        s.click(u"Command1"_s);
        s.type(9, reading);
        s.type(7, u"15/12/2026"_s);
        s.click(u"Command1"_s);
        if (reason.isEmpty()) {
            QCOMPARE(s.d.last().text, kPastiNilai);
            return;
        }
        QCOMPARE(s.d.last().title, u"Semakan Bacaan"_s);
        QCOMPARE(s.d.last().text, reason + u"\n\nTeruskan juga?"_s);
    }

    // "Bil Tetap" on an account already billed this cycle asks first, naming the earlier bill;
    // "Tidak" opens nothing, "Ya" goes on and its entry records the warning passed.
    void fixedBillBilledThisCycle_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("daysAgo");
        QTest::addColumn<QString>("asked"); // empty: nothing asked first
        QTest::newRow("a reading this cycle")
            << int(store::journal::Kind::BacaanBaru) << 7
            << u"Akaun ini sudah dibil dalam kitaran ini: Bacaan baru pada 15/12/2026, bil RM 19.38."_s;
        QTest::newRow("a fixed bill at the day limit")
            << int(store::journal::Kind::BilTetap) << 45
            << u"Akaun ini sudah dibil dalam kitaran ini: Bil tetap pada 07/11/2026, bil RM 19.38."_s;
        QTest::newRow("a reading of the cycle before")
            << int(store::journal::Kind::BacaanBaru) << 46 << QString();
        QTest::newRow("a payment only") << int(store::journal::Kind::Bayaran) << 1 << QString();
    }
    void fixedBillBilledThisCycle()
    {
        QFETCH(int, kind);
        QFETCH(int, daysAgo);
        QFETCH(QString, asked);
        for (const bool ya : {false, true}) {
            JournalClock clock(QDateTime(QDate(2026, 12, 22).addDays(-daysAgo), QTime(10, 0)), 0);
            Screen s;
            s.db.addAccount(account(u"Ali"_s));
            past(s.db, keyOf(s.db), store::journal::Kind(kind), {34});
            QVERIFY(s.open());
            if (!asked.isEmpty())
                ya ? s.d.yes() : s.d.no();
            s.d.yes();
            s.click(u"Command4"_s);
            if (asked.isEmpty()) {
                QCOMPARE(s.d.shown.size(), 1);
                QCOMPARE(s.d.shown[0].text, u"Anda pasti?"_s);
                QCOMPARE(s.button(u"Command4"_s)->text(), u"Ok"_s);
                break;
            }
            QCOMPARE(s.d.shown[0].kind, Kind::Question);
            QCOMPARE(s.d.shown[0].title, u"Semakan Bil Tetap"_s);
            QCOMPARE(s.d.shown[0].text, asked + u"\n\nTeruskan juga?"_s);
            QCOMPARE(s.d.shown[0].icon, Icon::Exclamation);
            QCOMPARE(s.d.shown[0].defaultButton, 1);
            if (!ya) {
                QCOMPARE(s.d.shown.size(), 1);
                QCOMPARE(s.button(u"Command4"_s)->text(), u"Bil Tetap"_s);
                QVERIFY(!s.box(14)->isEnabled());
                continue;
            }
            QCOMPARE(s.d.shown[1].text, u"Anda pasti?"_s);
            s.type(14, u"10"_s);
            s.d.yes();
            s.click(u"Command4"_s);
            QCOMPARE(s.stored(u"Bil_semasa"_s), u"10.00"_s);
            const auto e = entries(s.db, keyOf(s.db));
            QCOMPARE(e.last().jenis, u"Bil tetap"_s);
            QCOMPARE(e.last().catatan, u"Amaran dilihat dan diteruskan: "_s + asked);
        }
    }

    // --- Fewer keystrokes ----------------------------------------------------------------------

    // "Tarikh Bacaan Semasa" starts with today's date, then with the date of the last reading
    // typed, selected so that typing replaces it.
    void readingDateRemembered()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        s.db.addAccount(account(u"Chong"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.t(7), u"22/12/2026"_s);
        QVERIFY(s.box(7)->hasFocus());
        QCOMPARE(s.box(7)->selectedText(), u"22/12/2026"_s);
        Screen::keys(u"18/12/2026"_s); // typed over what was offered
        QCOMPARE(s.t(7), u"18/12/2026"_s);
        s.type(9, u"154"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.stored(u"Tarikh_bacaan_semasa"_s), u"18/12/2026"_s);
        // The next account starts with it; a reading cancelled changes nothing.
        s.click(u"Command15"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.t(7), u"18/12/2026"_s);
        QCOMPARE(s.box(7)->selectedText(), u"18/12/2026"_s);
        QVERIFY(s.box(7)->hasFocus());
        Screen::key(Qt::Key_Escape);
        QCOMPARE(s.t(7), u"01/11/2026"_s);
        s.click(u"Command15"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.t(7), u"18/12/2026"_s);
    }

    // "Terus ke akaun berikutnya", off by default and kept in the settings: after a reading is
    // stored the next account is shown with its reading open, so that a round is keyboard alone.
    void roundByKeyboard()
    {
        Screen s;
        for (const auto* n : {u"Ali", u"Abu", u"Chong"})
            s.db.addAccount(account(QString::fromUtf16(n)));
        QVERIFY(s.open());
        auto* terus = s.w->findChild<QCheckBox*>(u"Check4"_s);
        QVERIFY(terus);
        QCOMPARE(terus->text(), u"Terus ke akaun berikutnya"_s);
        QCOMPARE(terus->accessibleName(), u"Terus ke akaun berikutnya"_s);
        QVERIFY(!terus->isChecked());
        terus->click();
        {
            store::Connection c(s.db.path());
            QVERIFY(c.open(nullptr));
            QCOMPARE(store::settings::value(c.database(), u"terus_bacaan"_s), u"1"_s);
        }
        QCOMPARE(s.db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Tetapan"_s});

        // The round by keyboard: Enter takes the date offered, the reading typed, Enter, and the
        // question answered.
        s.d.yes();
        s.click(u"Command1"_s);
        for (const QString& reading : {u"154"_s, u"160"_s, u"170"_s}) {
            const QString name = s.t(1);
            QVERIFY2(s.box(7)->hasFocus(), qPrintable(name));
            Screen::key(Qt::Key_Return);
            QVERIFY(s.box(9)->hasFocus());
            Screen::keys(reading);
            s.d.yes();
            Screen::key(Qt::Key_Return);
        }
        QCOMPARE(s.db.column(u"bil_air"_s, u"Bacaan_semasa"_s),
                 (QStringList{u"154"_s, u"160"_s, u"170"_s}));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Tarikh_bacaan_semasa"_s),
                 QStringList(3, u"22/12/2026"_s));
        // After the last account the round ends there, and says so.
        QCOMPARE(s.t(1), u"Chong"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().text,
                 u"Tiada akaun berikutnya: bacaan akaun terakhir telah disimpan."_s);
        QCOMPARE(s.d.unanswered, 0);

        // Kept: the screen opened again has it ticked.
        delete s.w;
        QVERIFY(s.open());
        QVERIFY(s.w->findChild<QCheckBox*>(u"Check4"_s)->isChecked());
    }

    // Without the tick the screen stays on the account read, as it always has.
    void roundOffByDefault()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.t(1), u"Ali"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        QCOMPARE(s.db.count(u"tetapan"_s), 0);
    }
};

QTEST_MAIN(TestForm6Counter)
#include "test_form6_counter.moc"
