// "Akaun Dipadam": the deleted accounts listed from their deletion entries, the statement of
// one, and "Pulihkan", all through the windows.
#include "bank/ref1.h"
#include "history.h"

#include <QLabel>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

// Values come in the order of the table's field list, and the key is read apart with keyOf. So an
// account stored again under a new key can compare equal to the old one, field by field.
QStringList rowOf(const TestDb& db, int row)
{
    QStringList out;
    for (const auto& f : store::bilAir().fields)
        out << db.value(u"bil_air"_s, f.name, row);
    return out;
}

// The account screen on Ali and José, José deleted through it; the list of deleted accounts
// opened from the statement window.
struct Deleted
{
    // Declared before the screen, so it is there before the screen is built and goes after it. The
    // deletion is the first entry and is stamped 01/12/2026 09:30; a restoration after it gets
    // 02/12/2026 09:30.
    JournalClock clock;
    Screen s;
    QStringList jose;
    qint64 joseKey = 0;
    // The list lives among the statement window's children, so it goes when that window goes; the
    // QPointer then turns null instead of dangling.
    QPointer<history::AkaunDipadam> list;

    // Returns a bool because QVERIFY leaves with a plain return, which only a void function
    // allows. Every test wraps the call in its own QVERIFY and stops there if a step of the set-up
    // failed.
    bool open()
    {
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"José D'Cruz, \"Pak\""_s, u"Tamu"_s,
                                {{u"No"_s, u"4"_s},
                                 {u"BTRM"_s, u"7.00"_s},
                                 {u"Tunggakan"_s, u"12.50"_s},
                                 {u"lain_lain"_s, u"1.25"_s},
                                 {u"Jumlah_perlu_bayar"_s, u"25.15"_s},
                                 {u"JD"_s, u"3.00"_s},
                                 {u"b"_s, u"-1.00"_s}}));
        // Taken while the account still has its row; once it is deleted there is nothing left in
        // bil_air to compare a restoration with.
        jose = rowOf(s.db, 1);
        joseKey = keyOf(s.db, 1);
        if (!s.open())
            return false;
        // Moves from Ali, shown first, to José in row 1.
        s.button(u"Command15"_s)->click();
        s.button(u"Command5"_s)->click(); // "Padam" opens with an edit
        // The answer is queued before the click that raises the question, since the dialog is
        // answered while the click is still running.
        s.d.yes();
        s.button(u"Command10"_s)->click();
        if (s.db.count(u"bil_air"_s) != 1)
            return false;
        s.button(u"Command17"_s)->click();
        auto* statement = s.w->findChild<history::Sejarah*>();
        if (!statement || !QTest::qWaitForWindowExposed(statement))
            return false;
        statement->findChild<QPushButton*>(u"Command3"_s)->click();
        list = statement->findChild<history::AkaunDipadam*>();
        // Forgets the dialogs of the set-up, so that each test counts shown from zero.
        s.d.clear();
        return list && QTest::qWaitForWindowExposed(list);
    }
    QTableView* grid() const { return list->findChild<QTableView*>(u"DataGrid1"_s); }
    void click(const QString& name) const { list->findChild<QPushButton*>(name)->click(); }
};

} // namespace

// No state is shared between the tests: each builds its own database, clock and windows, so they
// can run alone or in any order.
class TestDeleted : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listed()
    {
        Deleted t;
        QVERIFY(t.open());
        QCOMPARE(t.list->windowTitle(), u"Akaun Dipadam"_s);
        QCOMPARE(headingsOf(t.grid()),
                 (QStringList{u"Nama"_s, u"No"_s, u"Gerai"_s, u"Dipadam"_s, u"Dipulihkan"_s}));
        // Ali was never deleted and must not appear. The last cell stays empty until the account
        // is restored.
        QCOMPARE(rowsOf(t.grid()),
                 (QList<QStringList>{
                     {u"José D'Cruz, \"Pak\""_s, u"4"_s, u"Tamu"_s, u"01/12/2026 09:30"_s, {}}}));
        for (const QString& b : {u"Command1"_s, u"Command2"_s, u"Command3"_s})
            QCOMPARE(t.list->findChild<QPushButton*>(b)->accessibleName(),
                     t.list->findChild<QPushButton*>(b)->text());
        QCOMPARE(t.grid()->accessibleName(), u"Akaun Dipadam"_s);
    }

    // Restored: a new account with every field it had, its entry naming the deleted one; the
    // list then says so, and a second restoration is refused.
    void pulihkan()
    {
        Deleted t;
        QVERIFY(t.open());
        const int entries = t.s.db.count(u"sejarah"_s);
        t.s.d.yes();
        t.click(u"Command2"_s);
        // One answer serves for two dialogs: the question takes it and the notice after it needs
        // none.
        QCOMPARE(t.s.d.shown.size(), 2);
        QCOMPARE(t.s.d.shown[0].kind, Kind::Question);
        QCOMPARE(t.s.d.shown[0].title, u"Pulihkan"_s);
        QCOMPARE(t.s.d.shown[0].text, u"Pulihkan akaun José D'Cruz, \"Pak\"?"_s);
        QCOMPARE(t.s.d.shown[0].buttons, (QStringList{u"Ya"_s, u"Tidak"_s}));
        QCOMPARE(t.s.d.shown[1].kind, Kind::Notice);
        QCOMPARE(t.s.d.shown[1].title, u"Mesej"_s);
        QCOMPARE(t.s.d.shown[1].text, u"Akaun José D'Cruz, \"Pak\" telah dipulihkan."_s);
        QCOMPARE(t.s.d.shown[1].icon, ui::Icon::Information);

        QCOMPARE(t.s.db.count(u"bil_air"_s), 2);
        QCOMPARE(rowOf(t.s.db, 1), t.jose);
        const qint64 key = keyOf(t.s.db, 1);
        // A new key keeps the two histories apart: the restored account starts with a single
        // entry, and the deletion stays under the old key.
        QVERIFY(key != t.joseKey);
        QCOMPARE(t.s.db.count(u"sejarah"_s), entries + 1);
        store::Connection conn(t.s.db.path());
        QVERIFY(conn.open(nullptr));
        const auto made = store::journal::entriesOf(conn.database(), key);
        QCOMPARE(made.size(), 1);
        QCOMPARE(made[0].jenis, u"Akaun baru"_s);
        const auto gone = store::journal::deletions(conn.database());
        QCOMPARE(gone.size(), 1);
        // The comma closes the number: for entry 2, "entri 2," is not found in "entri 23,", which
        // a bare "entri 2" would be.
        QVERIFY(made[0].catatan.contains(u"entri %1,"_s.arg(gone[0].id)));
        QVERIFY(made[0].catatan.contains(u"turutan %1"_s.arg(t.joseKey)));

        // Its statement begins with the account as restored, owing what it owed.
        {
            std::unique_ptr<history::Sejarah> again(
                history::showStatement({t.s.db.path(), &t.s.d, {}}, key, nullptr));
            QVERIFY(again);
            QCOMPARE(again->statement().entries.size(), 1);
            // The opening balance is already 25.15, not zero, so the entry that makes the account
            // again adds nothing to what is owed.
            QCOMPARE(again->statement().opening, u"25.15"_s);
            QCOMPARE(again->statement().closing(), u"25.15"_s);
        }

        // The list was open all along; it has to read the restoration by itself.
        QCOMPARE(rowsOf(t.grid())[0].last(), u"02/12/2026 09:30"_s);
        t.s.d.clear();
        // Queued but not meant to be used: the answer still pending at the end shows that the
        // refusal came before any question was asked.
        t.s.d.yes();
        t.click(u"Command2"_s);
        QCOMPARE(t.s.d.shown.size(), 1);
        QCOMPARE(t.s.d.last().text,
                 u"Akaun José D'Cruz, \"Pak\" telah pun dipulihkan pada 02/12/2026 09:30."_s);
        QCOMPARE(t.s.db.count(u"bil_air"_s), 2);
        QCOMPARE(t.s.d.pending(), 1);
    }

    // "Pulihkan" places the account after the last of its block, as "Baru" does, not at the end
    // of the whole list: the account screen walks it there.
    void pulihkanJoinsItsBlock()
    {
        JournalClock clock;
        Screen s;
        // Two accounts in each block, and the one deleted is the last of the first block. Put at
        // the end of the list, Abu would be walked after Chong instead of between Ali and Bala.
        for (const auto& [nama, gerai] :
             {std::pair{u"Ali"_s, u"Pasar"_s}, std::pair{u"Abu"_s, u"Pasar"_s},
              std::pair{u"Bala"_s, u"Tamu"_s}, std::pair{u"Chong"_s, u"Tamu"_s}})
            s.db.addAccount(account(nama, gerai));
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Abu"_s);
        s.click(u"Command5"_s);
        s.d.yes();
        s.click(u"Command10"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 3);
        s.click(u"Command17"_s);
        auto* statement = s.w->findChild<history::Sejarah*>();
        QVERIFY(statement && QTest::qWaitForWindowExposed(statement));
        statement->findChild<QPushButton*>(u"Command3"_s)->click();
        auto* list = statement->findChild<history::AkaunDipadam*>();
        QVERIFY(list && QTest::qWaitForWindowExposed(list));
        s.d.yes();
        list->findChild<QPushButton*>(u"Command2"_s)->click();
        QCOMPARE(s.d.last().text, u"Akaun Abu telah dipulihkan."_s);
        // Takes the list, one of its children, with it; neither pointer may be used after this.
        delete statement;
        QStringList walked;
        s.click(u"Command13"_s);
        for (int i = 0; i < 4; ++i) {
            // The name is read before the step to the next account, so the first one counts too.
            walked << s.t(1);
            s.click(u"Command15"_s);
        }
        QCOMPARE(walked, (QStringList{u"Ali"_s, u"Abu"_s, u"Bala"_s, u"Chong"_s}));
    }

    void tidakRestoresNothing()
    {
        Deleted t;
        QVERIFY(t.open());
        const int entries = t.s.db.count(u"sejarah"_s);
        t.s.d.no();
        t.click(u"Command2"_s);
        QCOMPARE(t.s.d.shown.size(), 1);
        QCOMPARE(t.s.db.count(u"bil_air"_s), 1);
        QCOMPARE(t.s.db.count(u"sejarah"_s), entries);
        // The cell is still empty, so the account can still be restored later.
        QCOMPARE(rowsOf(t.grid())[0].last(), QString());
    }

    // The statement of a deleted account, by its old key.
    void statementOfADeletedAccount()
    {
        Deleted t;
        QVERIFY(t.open());
        t.click(u"Command1"_s);
        auto* w = t.list->findChild<history::Sejarah*>();
        QVERIFY(w);
        QCOMPARE(
            w->findChild<QLabel*>(u"Label1"_s)->text(),
            u"Nama : José D'Cruz, \"Pak\"    No : 4    Gerai : Tamu    Ref-1 : %1    (akaun telah dipadam)"_s
                .arg(bank::ref1(t.joseKey)));
        const auto rows = rowsOf(w->findChild<QTableView*>(u"DataGrid1"_s));
        // The deletion is the only entry, as José was added straight to the table; its balance is
        // the 25.15 owed at that moment.
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].value(2), u"Padam"_s);
        QCOMPARE(rows[0].last(), u"25.15"_s);
    }

    void noneDeleted()
    {
        JournalClock clock;
        Window win;
        win.db.addAccount(account(u"Ali"_s));
        QVERIFY(win.open(keyOf(win.db)));
        win.click(u"Command3"_s);
        auto* list = win.w->findChild<history::AkaunDipadam*>();
        QVERIFY(list);
        QCOMPARE(list->findChild<QTableView*>(u"DataGrid1"_s)->model()->rowCount(), 0);
        // With no row there is no account for either button to act on.
        QVERIFY(!list->findChild<QPushButton*>(u"Command1"_s)->isEnabled());
        QVERIFY(!list->findChild<QPushButton*>(u"Command2"_s)->isEnabled());
    }
};

QTEST_MAIN(TestDeleted)
#include "test_deleted.moc"
