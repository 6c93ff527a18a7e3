// The account screen stores through the one write path: a store made on figures another window
// has changed since they were shown is refused and the stored figures shown; the screen reads
// the account again when a window it opened closes; checks run inside the store's transaction;
// the journal's "before" is what the transaction read.
#include "history/dipadam.h"
#include "history/sejarah.h"
#include "screen.h"
#include "settings/form4.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"

#include <QTableView>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;
namespace store = kelumbar::store;

namespace {

// Another window's store, on a connection of its own.
store::Stored payElsewhere(const TestDb& db, qint64 key, const QString& amount)
{
    store::Connection c(db.path());
    c.open(nullptr);
    store::Accounts accounts(c);
    return accounts.payment(*accounts.read(key), amount, u"22/12/2026"_s);
}

QList<store::journal::Entry> journalOf(const TestDb& db, qint64 key)
{
    store::Connection c(db.path());
    c.open(nullptr);
    return store::journal::entriesOf(c.database(), key);
}

} // namespace

class TestForm6Store : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Another window paid since the screen showed the account: the screen's payment is refused,
    // nothing is stored twice, the stored figures are shown and the amount typed is named.
    void staleStoreIsRefused()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        QVERIFY(s.open());
        QCOMPARE(s.t(17), u"100.00"_s);
        QVERIFY(payElsewhere(s.db, 1, u"40.00"_s).ok());
        s.d.yes().yes();
        s.click(u"Command2"_s);
        s.type(18, u"30"_s);
        s.click(u"Command2"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text,
                 u"Akaun ini telah diubah di tetingkap lain sejak ia dipaparkan.\r\n"
                 "Yang ditaip tidak disimpan: Jumlah Dibayar \"30\""_s);
        QCOMPARE(s.t(17), u"60.00"_s); // as stored by the other window
        QCOMPARE(s.button(u"Command2"_s)->text(), u"Bayaran"_s);
        QCOMPARE(s.db.count(u"resit"_s), 1);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"60.00"_s);
        // Shown as stored now, the next payment is stored against the stored total.
        s.d.clear();
        s.d.yes().yes().no();
        s.click(u"Command2"_s);
        s.type(18, u"30"_s);
        s.click(u"Command2"_s);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"30.00"_s);
        QCOMPARE(s.db.column(u"resit"_s, u"sebelum"_s), (QStringList{u"100.00"_s, u"60.00"_s}));
    }

    // "Batal Bayaran" in the statement the screen opened: once it closes, the screen shows the
    // account as stored, and the next payment is checked and receipted against that.
    void statementCancelIsShownAfter()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"49.46"_s}}));
        QVERIFY(s.open());
        s.d.yes().yes().no(); // no receipt printed
        s.click(u"Command2"_s);
        s.type(18, u"94.46"_s);
        s.click(u"Command2"_s);
        QCOMPARE(s.t(17), u"-45.00"_s);
        s.d.clear();
        s.click(u"Command17"_s);
        auto* st = s.w->findChild<kelumbar::history::Sejarah*>();
        QVERIFY(st);
        auto* grid = st->findChild<QTableView*>(u"DataGrid1"_s);
        grid->selectRow(grid->model()->rowCount() - 1);
        s.d.type(u"Salah akaun"_s).yes();
        st->findChild<QPushButton*>(u"Command8"_s)->click();
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"49.46"_s);
        QCOMPARE(s.t(17), u"-45.00"_s); // the statement is still open over it
        st->close();
        QCOMPARE(s.t(17), u"49.46"_s);
        s.d.clear();
        s.d.yes().yes().no();
        s.click(u"Command2"_s);
        s.type(18, u"9.46"_s);
        s.click(u"Command2"_s);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"40.00"_s);
        QCOMPARE(s.db.column(u"resit"_s, u"sebelum"_s).last(), u"49.46"_s);
        QCOMPARE(s.db.column(u"resit"_s, u"baki"_s).last(), u"40.00"_s);
    }

    // "Batal Bayaran" from a statement the screen opened while its figures are not the stored ones
    // (another window paid meanwhile) is refused inside the transaction.
    void cancelRefusedWhileTheScreenIsStale()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"Jumlah_perlu_bayar"_s, u"100.00"_s}}));
        QVERIFY(s.open());
        QVERIFY(payElsewhere(s.db, 1, u"40.00"_s).ok());
        s.click(u"Command17"_s);
        auto* st = s.w->findChild<kelumbar::history::Sejarah*>();
        QVERIFY(st);
        auto* grid = st->findChild<QTableView*>(u"DataGrid1"_s);
        grid->selectRow(grid->model()->rowCount() - 1);
        s.d.type(u"Salah"_s).yes();
        st->findChild<QPushButton*>(u"Command8"_s)->click();
        QVERIFY2(s.d.last().text.contains(u"di skrin akaun tidak sama dengan yang disimpan"_s),
                 qPrintable(s.d.last().text));
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"60.00"_s);
        QCOMPARE(s.db.count(u"resit_batal"_s), 0);
        st->close();
        QCOMPARE(s.t(17), u"60.00"_s);
    }

    // With the settings window and the screen open together, 3 to 5 on the screen, then 4 in the
    // settings window: the settings window's store is refused, as the values changed since it
    // showed them, and shows 5; 4 typed again is "5 to 4".
    void minimumChangedInTwoWindows()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        ScriptedDialogs d4;
        QPointer<kelumbar::settings::Form4> w4 =
            new kelumbar::settings::Form4(kelumbar::ui::Context{s.db.path(), &d4, {}});
        QVERIFY(w4->load());
        w4->show();
        QVERIFY(s.open());
        s.d.type(u"5"_s);
        QTest::mouseDClick(s.label(u"Label12"_s), Qt::LeftButton);
        auto* text3 = w4->findChild<QLineEdit*>(u"Text3"_s);
        text3->setText(u"4"_s);
        w4->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY(w4);
        QVERIFY2(d4.last().text.startsWith(u"Tetapan sistem telah diubah di tetingkap lain"_s),
                 qPrintable(d4.last().text));
        QCOMPARE(text3->text(), u"5"_s);
        QCOMPARE(journalOf(s.db, 0).size(), 1);
        text3->setText(u"4"_s);
        w4->findChild<QPushButton*>(u"Command1"_s)->click();
        QTRY_VERIFY(!w4);
        const auto e = journalOf(s.db, 0);
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].perubahan, u"{\"kadar_tetap\":[\"3\",\"5\"]}"_s);
        QCOMPARE(e[1].perubahan, u"{\"kadar_tetap\":[\"5\",\"4\"]}"_s);
    }

    // A deleted account restored from two windows at once is restored once.
    void restoredOnceFromTwoWindows()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.d.yes();
        s.click(u"Command10"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 0);
        const kelumbar::ui::Context ctx{s.db.path(), &s.d, {}};
        QPointer<kelumbar::history::AkaunDipadam> one =
            kelumbar::history::showDeleted(ctx, nullptr);
        QPointer<kelumbar::history::AkaunDipadam> two =
            kelumbar::history::showDeleted(ctx, nullptr);
        QVERIFY(one && two);
        for (auto* w : {one.data(), two.data()})
            w->findChild<QTableView*>(u"DataGrid1"_s)->selectRow(0);
        s.d.clear();
        s.d.yes();
        one->findChild<QPushButton*>(u"Command2"_s)->click();
        QCOMPARE(s.d.last().text, u"Akaun Ali telah dipulihkan."_s);
        s.d.yes();
        two->findChild<QPushButton*>(u"Command2"_s)->click(); // its list still says "not restored"
        QCOMPARE(s.d.last().icon, Icon::Critical);
        QVERIFY2(s.d.last().text.contains(u"telah pun dipulihkan"_s), qPrintable(s.d.last().text));
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
        delete one;
        delete two;
    }

    // An account that cannot be read is told, and no step stores from an empty screen.
    void failedReadIsTold()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: a column renamed in the file.");
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.db.exec(u"ALTER TABLE bil_air RENAME COLUMN Nama TO Nama_lain"_s);
        s.d.clear();
        s.click(u"Command15"_s);
        QCOMPARE(s.d.last().icon, Icon::Critical);
        QVERIFY2(s.d.last().text.startsWith(u"Akaun ini tidak dapat dibaca."_s),
                 qPrintable(s.d.last().text));
        QCOMPARE(s.t(17), QString());
        s.click(u"Command4"_s);
        QCOMPARE(s.d.last().text, u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s);
        s.db.exec(u"ALTER TABLE bil_air RENAME COLUMN Nama_lain TO Nama"_s);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }
};

QTEST_MAIN(TestForm6Store)
#include "test_form6_store.moc"
