// Every completed action of the windows leaves its journal entry, written with its store.
#include "screen.h"
#include "settings/form4.h"
#include "store/journal/journal.h"
#include "store/schema/connection.h"

using namespace Qt::StringLiterals;

namespace {

// Reads the journal through a connection of its own, so the tests compare what was really stored
// and not what a window still holds in memory. Account 0 is where the tests below find entries
// that belong to no single account.
QList<kelumbar::store::journal::Entry> entries(const TestDb& db, qint64 account)
{
    kelumbar::store::Connection c(db.path());
    c.open(nullptr);
    return kelumbar::store::journal::entriesOf(c.database(), account);
}

} // namespace

class TestForm6Journal : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void eachActionWritesItsEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("answers");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("figures"); // bacaan, kegunaan, caj, bayaran, baki
        QTest::newRow("reading") << u"Command1"_s << 9 << u"154"_s << 2 << u"Bacaan baru"_s
                                 << QStringList{u"154"_s, u"34.00"_s, u"19.38"_s, {}, u"44.38"_s};
        QTest::newRow("fixed bill") << u"Command4"_s << 14 << u"10"_s << 2 << u"Bil tetap"_s
                                    << QStringList{{}, {}, u"10.00"_s, {}, u"35.00"_s};
        QTest::newRow("payment") << u"Command2"_s << 18 << u"30"_s << 2 << u"Bayaran"_s
                                 << QStringList{{}, {}, {}, u"30.00"_s, u"-5.00"_s};
        QTest::newRow("price") << u"Command12"_s << 12 << u"0.60"_s << 0 << u"Ubah harga"_s
                               << QStringList{{}, {}, u"12.00"_s, {}, u"25.60"_s};
        QTest::newRow("edit") << u"Command5"_s << 1 << u"Ali bin Abu"_s << 0 << u"Kemaskini"_s
                              << QStringList{{}, {}, {}, {}, u"25.00"_s};
    }
    void eachActionWritesItsEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(int, answers);
        QFETCH(QString, kind);
        QFETCH(QStringList, figures);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        for (int i = 0; i < answers; ++i)
            s.d.yes();
        s.click(button);
        s.type(box, typed);
        s.click(button);
        const auto e = entries(s.db, 1);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, kind);
        QCOMPARE((QStringList{e[0].bacaan, e[0].kegunaan, e[0].caj, e[0].bayaran, e[0].baki}),
                 figures);
        // The entry tells what changed, each field before and after, as stored.
        for (const auto& c : e[0].changes())
            QCOMPARE(c.after.value_or(u"?"_s), s.stored(c.field));
        QVERIFY(!e[0].changes().isEmpty());
    }

    void newAccountAndDeletion()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        s.type(1, u"Siti"_s);
        s.click(u"Command6"_s);
        const auto created = entries(s.db, 2);
        QCOMPARE(created.size(), 1);
        QCOMPARE(created[0].jenis, u"Akaun baru"_s);
        QCOMPARE(created[0].nama, u"Siti"_s);
        s.click(u"Command5"_s);
        s.d.yes();
        s.click(u"Command10"_s);
        // The entries outlive their account: the creation is still first and the deletion follows
        // it.
        const auto gone = entries(s.db, 2);
        QCOMPARE(gone.size(), 2);
        QCOMPARE(gone[1].jenis, u"Padam"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
    }

    void minimumCharge()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.type(u"4.50"_s);
        QTest::mouseDClick(s.label(u"Label12"_s), Qt::LeftButton);
        const auto e = entries(s.db, 0);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Caj minimum"_s);
        // Each changed field maps to its value before and after.
        QCOMPARE(e[0].perubahan, u"{\"kadar_tetap\":[\"3\",\"4.50\"]}"_s);
    }

    void settingsWindow()
    {
        TestDb db;
        ScriptedDialogs d;
        QPointer<kelumbar::settings::Form4> w =
            new kelumbar::settings::Form4(kelumbar::ui::Context{db.path(), &d, {}});
        QVERIFY(w->load());
        w->show();
        w->findChild<QLineEdit*>(u"Text1"_s)->setText(u"150"_s);
        w->findChild<QLineEdit*>(u"Text3"_s)->setText(u"5"_s);
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QTRY_VERIFY(!w);
        const auto e = entries(db, 0);
        QCOMPARE(e.size(), 2);
        QCOMPARE(e[0].jenis, u"Caj minimum"_s);
        QCOMPARE(e[1].jenis, u"Tetapan"_s);
        QCOMPARE(e[1].perubahan, u"{\"kiri\":[\"0\",\"150\"]}"_s);
    }

    // No action, no entry: browsing and cancelled entries write nothing.
    void browsingWritesNothing()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        s.click(u"Command13"_s);
        // The second answer is no, so the reading typed below is given up before it is stored.
        s.d.yes().no();
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        s.click(u"Command1"_s);
        // Counts the whole table, so an entry under any account, 0 included, would fail the test.
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
    }
};

QTEST_MAIN(TestForm6Journal)
#include "test_form6_journal.moc"
