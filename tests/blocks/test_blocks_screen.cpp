// Working by stall block on the windows: a new account joins its block everywhere the blocks
// show; finding an account with "Cari"; "Harga Gerai".
#include "accounts/screen.h"
#include "backup/busy.h"
#include "backup/sandaran.h"
#include "reports/form2_window.h"
#include "settings/form4.h"
#include "store/operations/accounts.h"
#include "store/schema/schema.h"

#include <QTreeWidget>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;

namespace {

// Names as the account screen walks them.
QStringList walked(Screen& s)
{
    QStringList out;
    // Goes to the first account, so the walk does not depend on the one shown before.
    s.click(u"Command13"_s);
    // The limit ends the walk if the screen never stops moving.
    for (int i = 0; i < 50; ++i) {
        out << s.t(1);
        // At the last account the next button changes nothing, and that ends the walk. The stall
        // number is compared with the name so that two neighbours of the same name do not end it
        // early.
        const QString before = s.t(1) + s.t(2);
        s.click(u"Command15"_s);
        if (s.t(1) + s.t(2) == before)
            break;
    }
    return out;
}

// Three accounts in two blocks, in the order they are walked. The tests rely on the values
// account() gives them, such as the price 0.57 and the bill 11.40.
void twoBlocks(TestDb& db)
{
    db.addAccount(account(u"Ali"_s, u"PASAR BESAR"_s, {{u"No"_s, u"1"_s}}));
    db.addAccount(account(u"Abu"_s, u"PASAR BESAR"_s, {{u"No"_s, u"2"_s}}));
    db.addAccount(account(u"Siti"_s, u"TAMU"_s, {{u"No"_s, u"1"_s}}));
}

} // namespace

class TestBlocksScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new stall of PASAR BESAR stands with its block: on the account screen, in both block
    // lists, in "Lihat" and in the printed report, one block with one totals line.
    void newAccountJoinsItsBlockEverywhere()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        // The first press of Command6 opens a new entry and the second one stores it.
        s.click(u"Command6"_s);
        s.type(1, u"Dewi"_s);
        s.type(2, u"3"_s);
        // The block is typed in another letter case on purpose: it must count as the same block
        // although the text differs.
        s.type(3, u"Pasar Besar"_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.t(1), u"Dewi"_s); // shown where it now stands
        s.click(u"Command15"_s);
        // The account after Dewi is Siti, so Dewi was put at the end of her block and not at the
        // end of the list.
        QCOMPARE(s.t(1), u"Siti"_s);
        QCOMPARE(walked(s), (QStringList{u"Ali"_s, u"Abu"_s, u"Dewi"_s, u"Siti"_s}));
        QVERIFY(s.reactivate());
        // The list still offers both spellings, side by side; the accounts stand together, but the
        // typed text was not changed.
        QCOMPARE(s.items(),
                 (QStringList{QString(), u"PASAR BESAR"_s, u"Pasar Besar"_s, u"TAMU"_s}));

        Form2Window r;
        r.db.~TestDb();
        new (&r.db) TestDb(u"rahsia"_s);
        // The report opens the database of the account screen, so it reads the account just
        // entered there.
        r.form = new kelumbar::reports::Form2(
            kelumbar::ui::Context{s.db.path(), &r.dialogs, r.printers});
        QVERIFY(r.form->load());
        r.form->show();
        QStringList all;
        for (int i = 0; i < r.combo1()->count(); ++i)
            all << r.combo1()->itemText(i);
        QCOMPARE(all, (QStringList{u"Semua"_s, u"PASAR BESAR"_s, u"Pasar Besar"_s, u"TAMU"_s}));
        r.combo1()->setEditText(u"Semua"_s);
        r.click(u"Command1"_s);
        QStringList names;
        for (int row = 0; row < r.grid()->rowCount(); ++row)
            names << r.grid()->index(row, 0).data().toString();
        // The grid has the same order as the walk, with Dewi inside her block in spite of the
        // other spelling.
        QCOMPARE(names, (QStringList{u"Ali"_s, u"Abu"_s, u"Dewi"_s, u"Siti"_s}));
    }

    // With the block typed as it stands, the new account makes no second run anywhere.
    void sameBlockTextMakesOneRun()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        s.type(1, u"Dewi"_s);
        s.type(3, u"PASAR BESAR"_s);
        s.click(u"Command6"_s);
        QVERIFY(s.reactivate());
        QCOMPARE(s.items(), (QStringList{QString(), u"PASAR BESAR"_s, u"TAMU"_s}));
        s.db.exec(
            u"INSERT INTO bil_air_aktif (\"Nama\", \"Gerai\", \"Bil_semasa\") SELECT \"Nama\", "
            u"\"Gerai\", \"Bil_semasa\" FROM bil_air ORDER BY susunan"_s);
        Form2Window r;
        r.form = new kelumbar::reports::Form2(
            kelumbar::ui::Context{s.db.path(), &r.dialogs, r.printers});
        QVERIFY(r.form->load());
        r.dialogs.yes();
        r.click(u"Command2"_s);
        int headings = 0, totals = 0;
        for (const auto& t : r.printed.allTexts()) {
            headings += t.joined() == u"PASAR BESAR";
            totals += t.joined() == u"Jumlah";
        }
        QCOMPARE(headings, 1);
        QCOMPARE(totals, 2);
    }

    void cariFindsAndShows()
    {
        Screen s;
        twoBlocks(s.db);
        s.db.addAccount(account(u"José D'Cruz"_s, u"TAMU"_s, {{u"No"_s, u"12"_s}}));
        QVERIFY(s.open());
        auto* box = s.w->findChild<QLineEdit*>(u"TextCari"_s);
        auto* list = s.w->findChild<QTreeWidget*>(u"ListCari"_s);
        QVERIFY(box && list);
        QCOMPARE(box->accessibleName(), u"Cari"_s);
        QTest::mouseClick(box, Qt::LeftButton); // clicked into, then typed
        QCOMPARE(QApplication::focusWidget(), box);
        Screen::keys(u"jos"_s);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(2), u"José D'Cruz"_s);
        QCOMPARE(list->topLevelItem(0)->text(0), u"12"_s);
        QCOMPARE(list->topLevelItem(0)->text(3), u"25.00"_s);
        // The account chosen is shown as stored; nothing typed outside an entry is stored.
        s.box(1)->setText(u"Ali bin Abu"_s);
        Screen::key(Qt::Key_Return);
        QCOMPARE(s.t(1), u"José D'Cruz"_s);
        QCOMPARE(s.stored(u"Nama"_s), u"Ali"_s);
        // By stall number, then a double click.
        box->clear();
        QTest::mouseClick(box, Qt::LeftButton);
        Screen::keys(u"2"_s);
        QCOMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(2), u"Abu"_s);
        const QRect r = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
        QCOMPARE(s.t(1), u"Abu"_s);
        // Any letter case, blanks at the ends ignored.
        box->clear();
        QTest::mouseClick(box, Qt::LeftButton);
        Screen::keys(u" SITI "_s);
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    void cariIsDisabledDuringAnEntry()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        auto* box = s.w->findChild<QLineEdit*>(u"TextCari"_s);
        // Checked before the entry as well, so that the box being off later is the work of the
        // entry.
        QVERIFY(box->isEnabled());
        s.d.yes();
        s.click(u"Command1"_s);
        QVERIFY(!box->isEnabled());
        // Command18 is "Harga Gerai"; a block's price cannot be changed while an entry is open.
        QVERIFY(!s.button(u"Command18"_s)->isEnabled());
    }

    // "Tidak" to working the bills out again: they stay, with the price that made them, and the
    // new price waits for each account's next reading; the screen says so.
    void hargaGeraiFromTheNextReading()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        // The answers in the order they are asked: the block, the new price, "Tidak" to working
        // the bills out again, and "Ya" to the last question. They match shown[0] to shown[3]
        // below.
        s.d.type(u"PASAR BESAR"_s).type(u"0.60"_s).no().yes();
        s.click(u"Command18"_s);
        QCOMPARE(s.d.shown[0].kind, Kind::Item);
        QCOMPARE(s.d.shown[0].buttons, (QStringList{u"PASAR BESAR"_s, u"TAMU"_s}));
        QCOMPARE(s.d.shown[2].title, u"Harga Gerai"_s);
        QCOMPARE(s.d.shown[2].text, u"Kira semula bil semasa dengan harga baru?"_s);
        QCOMPARE(s.d.shown[3].text,
                 u"Harga baru 0.60 untuk 2 akaun di gerai PASAR BESAR. Bil semasa tidak "
                 "berubah; bacaan seterusnya menggunakan harga baru. Teruskan?"_s);
        // The price column keeps 0.57 even for the two accounts of the block, so the waiting price
        // is held apart from it.
        QCOMPARE(s.db.column(u"bil_air"_s, u"harga"_s), QStringList(3, u"0.57"_s));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Bil_semasa"_s), QStringList(3, u"11.40"_s));
        // One journal entry for each of the two accounts, although no bill has changed yet.
        QCOMPARE(s.db.column(u"sejarah"_s, u"jenis"_s), QStringList(2, u"Ubah harga"_s));
        QCOMPARE(s.t(12), u"0.57"_s);
        QCOMPARE(s.label(u"Label26"_s)->text(), u"Harga baru 0.60 mulai bacaan berikutnya"_s);
        // The bill prints the price that made its charge.
        s.d.yes();
        s.click(u"Command3"_s);
        // Checked first, with value(), because the loop below indexes the document directly and
        // needs one to be there.
        QVERIFY(s.paper.documents.value(0).texts.size() > 0);
        QStringList printed;
        for (const auto& t : s.paper.documents[0].texts)
            printed << t.joined();
        QVERIFY(printed.contains(u"0.57"_s));
        QVERIFY(!printed.contains(u"0.60"_s));
        // The next reading bills at the new price.
        s.d.yes().yes();
        // The first press opens the entry of a reading and the second stores it; the two answers
        // queued above serve the questions on the way.
        s.click(u"Command1"_s);
        s.type(9, u"140"_s);
        s.click(u"Command1"_s);
        QCOMPARE(s.t(12), u"0.60"_s);
        // The charge is 20 units at 0.60. At the old price the same 20 units would make 11.40.
        QCOMPARE(s.t(14), u"12.00"_s);
        // The note goes once the waiting price has been used.
        QCOMPARE(s.label(u"Label26"_s)->text(), QString());
    }

    // "Ya": the current bills worked out again at the new price, as "Ubah Harga" does.
    void hargaGeraiWorksTheBillsOutAgain()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        s.d.type(u"PASAR BESAR"_s).type(u"0.60"_s).yes().yes();
        s.click(u"Command18"_s);
        QCOMPARE(s.d.shown[3].text, u"Harga baru 0.60 untuk 2 akaun di gerai PASAR BESAR. Bil "
                                    u"semasa dikira semula dengan harga "
                                    "baru. Teruskan?"_s);
        QCOMPARE(s.db.column(u"bil_air"_s, u"harga"_s),
                 (QStringList{u"0.60"_s, u"0.60"_s, u"0.57"_s}));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Bil_semasa"_s),
                 (QStringList{u"12.00"_s, u"12.00"_s, u"11.40"_s}));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Jumlah_perlu_bayar"_s),
                 (QStringList{u"25.60"_s, u"25.60"_s, u"25.00"_s}));
        QCOMPARE((QStringList{s.t(12), s.t(14), s.t(17)}),
                 (QStringList{u"0.60"_s, u"12.00"_s, u"25.60"_s}));
    }

    // "Ya" on a credit (the real reading below an estimate): a credit still, at the new price:
    // -5.70 at 0.57 becomes -7.00 at 0.70, and the other accounts take the minimum where
    // their reading did.
    void hargaGeraiKeepsACredit()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"PASAR BESAR"_s, {{u"No"_s, u"1"_s}}));
        s.db.addAccount(account(u"Abu"_s, u"PASAR BESAR"_s, {{u"No"_s, u"2"_s}}));
        // Ali's 120 is an estimate after the real reading 100.
        s.db.exec(u"UPDATE bil_air SET anggaran = '100' WHERE \"Nama\" = 'Ali'"_s);
        {
            kelumbar::store::Connection c(s.db.path());
            QVERIFY(c.open(nullptr));
            kelumbar::store::Accounts accounts(c);
            // Ali's real reading below his estimate; Abu's a little above his last.
            const QStringList keys = s.db.column(u"bil_air"_s, u"turutan"_s);
            const QStringList readings{u"110"_s, u"121"_s};
            for (qsizetype i = 0; i < keys.size(); ++i) {
                const auto a = accounts.read(keys[i].toLongLong());
                QVERIFY(a);
                const auto stored = accounts.reading(*a, readings.value(i), u"22/12/2026"_s);
                QVERIFY2(stored.ok(), qPrintable(stored.error));
            }
        }
        QCOMPARE(s.db.column(u"bil_air"_s, u"Bil_semasa"_s), (QStringList{u"-5.70"_s, u"3.00"_s}));
        QVERIFY(s.open());
        s.d.type(u"PASAR BESAR"_s).type(u"0.70"_s).yes().yes();
        s.click(u"Command18"_s);
        QCOMPARE(s.db.column(u"bil_air"_s, u"harga"_s), (QStringList{u"0.70"_s, u"0.70"_s}));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Bil_semasa"_s), (QStringList{u"-7.00"_s, u"3.00"_s}));
        QCOMPARE(s.db.column(u"bil_air"_s, u"Jumlah_perlu_bayar"_s),
                 (QStringList{u"18.00"_s, u"28.00"_s}));
        QCOMPARE((QStringList{s.t(12), s.t(14), s.t(17)}),
                 (QStringList{u"0.70"_s, u"-7.00"_s, u"18.00"_s}));
    }

    void hargaGeraiRefuses_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        // The text has a comma for the point and a letter O for the last zero.
        QTest::newRow("no number")
            << u"0,6O"_s << u"Nilai dalam ruangan Harga baru bukan nombor."_s;
        QTest::newRow("negative")
            << u"-0.60"_s << u"Nilai dalam ruangan Harga baru tidak boleh kurang daripada 0."_s;
    }
    void hargaGeraiRefuses()
    {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        // The "Ya" is there to be left over: a question asked after the bad price would use it up.
        s.d.type(u"TAMU"_s).type(typed).yes();
        s.click(u"Command18"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().text, message);
        QCOMPARE(s.d.pending(), 1); // no question was asked
        QCOMPARE(s.db.column(u"bil_air"_s, u"harga"_s), QStringList(3, u"0.57"_s));
        // A refused price leaves no trace in the journal either.
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }

    void hargaGeraiNotConfirmed()
    {
        Screen s;
        twoBlocks(s.db);
        QVERIFY(s.open());
        // The first "Tidak" declines working the bills out again, the second declines the change
        // as a whole.
        s.d.type(u"TAMU"_s).type(u"0.70"_s).no().no();
        s.click(u"Command18"_s);
        QCOMPARE(s.db.column(u"bil_air"_s, u"harga"_s), QStringList(3, u"0.57"_s));
    }

    // "Susun Semula" in the settings window: it says what it will touch and asks, makes a
    // backup first, and when the backup cannot be made changes nothing.
    void susunSemula_data()
    {
        QTest::addColumn<bool>("backupMade");
        QTest::newRow("backup made") << true;
        QTest::newRow("backup refused") << false;
    }
    void susunSemula()
    {
        QFETCH(bool, backupMade);
        TestDb db;
        // The order is chosen so that Pasar splits the block Tamu in two and the stalls of Tamu
        // stand in the wrong order, which gives the command both things to put right.
        db.addAccount(u"Tamu"_s, u"T2"_s, u"2"_s);
        db.addAccount(u"Pasar"_s, u"P1"_s, u"1"_s);
        db.addAccount(u"Tamu"_s, u"T1"_s, u"1"_s);
        ScriptedDialogs d;
        QStringList order;
        int backups = 0;
        kelumbar::ui::Context ctx{db.path(), &d, {}};
        // Stands in for the program's backup. It notes the journal at the moment it is called,
        // which shows whether the backup comes before the first change.
        ctx.backup = [&](QString* error) {
            ++backups;
            order = db.column(u"sejarah"_s, u"jenis"_s); // nothing written yet
            // The reason goes back through error, and the message shown at the end must contain
            // it.
            if (!backupMade)
                *error = u"Ruang cakera telah penuh."_s;
            return backupMade;
        };
        QPointer<kelumbar::settings::Form4> w = new kelumbar::settings::Form4(ctx);
        QVERIFY(w->load());
        w->show();
        d.yes();
        w->findChild<QPushButton*>(u"Command5"_s)->click();
        QCOMPARE(d.shown[0].title, u"Susun Semula"_s);
        QCOMPARE(d.shown[0].text,
                 u"3 akaun dalam 2 gerai akan disusun semula supaya setiap gerai berada dalam satu "
                 "kumpulan, mengikut nombor gerai. Sandaran akan dibuat dahulu. Teruskan?"_s);
        // The backup is asked for once in both cases; a refusal is not tried again.
        QCOMPARE(backups, 1);
        QVERIFY(order.isEmpty());
        Screen s;
        // The path is set before open(), so this screen reads the database the settings window
        // worked on.
        s.dbPath = db.path();
        QVERIFY(s.open());
        if (backupMade) {
            // Tamu comes first because its earliest account stood before Pasar, and within it T1
            // goes before T2 by stall number.
            QCOMPARE(walked(s), (QStringList{u"T1"_s, u"T2"_s, u"P1"_s}));
            // One journal entry covers the whole command, not one for each account.
            QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Susun semula"_s});
        } else {
            QCOMPARE(d.last().icon, Icon::Critical);
            QVERIFY(d.last().text.contains(u"Ruang cakera telah penuh."_s));
            // After a failed backup the accounts stand as they were added.
            QCOMPARE(walked(s), (QStringList{u"T2"_s, u"P1"_s, u"T1"_s}));
            QCOMPARE(db.count(u"sejarah"_s), 0);
        }
        delete w;
    }

    // The program's own backup is the one made first: the backup holds the order before.
    void susunSemulaBacksUpFirst()
    {
        TestDb db;
        db.addAccount(u"Tamu"_s, u"T2"_s, u"2"_s);
        db.addAccount(u"Pasar"_s, u"P1"_s, u"1"_s);
        db.addAccount(u"Tamu"_s, u"T1"_s, u"1"_s);
        ScriptedDialogs d;
        kelumbar::ui::Context ctx{db.path(), &d, {}};
        // Here the hook makes a real backup, so the order of the steps can be read from what the
        // backup holds.
        ctx.backup = [&](QString* error) {
            return kelumbar::backup::beforeAChangeToEveryAccount(db.path(), error);
        };
        QPointer<kelumbar::settings::Form4> w = new kelumbar::settings::Form4(ctx);
        QVERIFY(w->load());
        d.yes();
        w->findChild<QPushButton*>(u"Command5"_s)->click();
        QCOMPARE(d.last().icon, Icon::Information);
        const auto backups = kelumbar::backup::list(db.path());
        QCOMPARE(backups.size(), 1);
        if (TestDb::onServer()) { // a dump of the server's database, read back: from before
            const auto held = kelumbar::backup::contentsOf(backups[0].path);
            QVERIFY(held);
            // The journal in the backup is empty while the live one has its entry, so the backup
            // was made before the change.
            QCOMPARE(held->entries(), 0);
            QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Susun semula"_s});
            delete w;
            return;
        }
        Screen before;
        // Without a server the backup is itself a database that the account screen can open, so
        // the old order is read straight from it.
        before.dbPath = backups[0].path;
        QVERIFY(before.open());
        QCOMPARE(walked(before), (QStringList{u"T2"_s, u"P1"_s, u"T1"_s}));
        delete w;
    }
};

QTEST_MAIN(TestBlocksScreen)
#include "test_blocks_screen.moc"
