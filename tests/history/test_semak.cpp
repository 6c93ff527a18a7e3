// "Semak": the chain of the whole journal, every account against its history and the journal's
// end in every backup, checked from the statement window; "Semak Cetakan" with a journal end
// typed from a printed collection.
#include "history.h"

#include "backup/sandaran.h"
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using JKind = store::journal::Kind;

class TestSemak : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void semak_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << QString()
                               << u"Sejarah lengkap: 5 entri disemak, tiada yang diubah. 2 akaun sepadan dengan "
                                  "sejarahnya."_s;
        QTest::newRow("altered")
            << u"UPDATE sejarah SET baki = '0.00' WHERE id = 3"_s
            << u"Entri 3 tidak sepadan dengan rantaian: entri ini atau yang sebelumnya "
               "telah diubah atau disisipkan."_s;
        QTest::newRow("removed") << u"DELETE FROM sejarah WHERE id = 2"_s
                                 << u"Entri 2 tiada: entri telah dibuang daripada sejarah."_s;
        QTest::newRow("removed last")
            << u"DELETE FROM sejarah WHERE id = 5"_s
            << u"Entri 5 dan selepasnya tiada: entri telah dibuang daripada sejarah.\r\n1 akaun tidak sepadan dengan "
               "sejarahnya: Akaun turutan 2 (Abu, Pasar 12): Jumlah_perlu_bayar ialah \"5\" tetapi sejarah (hingga "
               "entri 3) mengatakan \"3\"."_s;
        // A total zeroed in the accounts' table, the journal untouched: the chain is whole, the
        // account is not what its history says.
        QTest::newRow("a total zeroed") << u"UPDATE bil_air SET \"Jumlah_perlu_bayar\" = '0.00' WHERE \"Nama\" = 'Ali'"_s
                                        << u"1 akaun tidak sepadan dengan sejarahnya: Akaun turutan 1 (Ali, Pasar 12): "
                                           "Jumlah_perlu_bayar ialah \"0.00\" tetapi sejarah (hingga entri 4) "
                                           "mengatakan \"4\"."_s;
    }
    void semak()
    {
        QFETCH(QString, sql);
        QFETCH(QString, text);
        JournalClock clock;
        Window win;
        win.db.addAccount(account(u"Ali"_s));
        win.db.addAccount(account(u"Abu"_s));
        for (int i = 1; i <= 5; ++i)
            QVERIFY(storeAs(win.db.path(), keyOf(win.db, i % 2), JKind::Bayaran,
                            {{u"Jumlah_perlu_bayar"_s, QString::number(i)}}));
        QVERIFY(win.open(keyOf(win.db)));
        if (!sql.isEmpty()) {
            // Outside the program: the triggers taken away through a raw connection first.
            const int before = win.db.count(u"sejarah"_s);
            win.db.tamper(sql.contains(u"sejarah"_s) ? u"sejarah"_s : u"bil_air"_s, sql);
            store::Connection conn(win.db.path());
            QVERIFY(conn.open(nullptr));
            if (sql.contains(u"sejarah"_s))
                QVERIFY(sql.startsWith(u"UPDATE")
                            ? store::journal::entry(conn.database(), 3)->baki == u"0.00"
                            : win.db.count(u"sejarah"_s) == before - 1);
        }
        win.click(u"Command4"_s);
        QCOMPARE(win.d.shown.size(), 1);
        QCOMPARE(win.d.last().title, u"Semak Sejarah"_s);
        QCOMPARE(win.d.last().text, text);
        QCOMPARE(win.d.last().icon, sql.isEmpty() ? ui::Icon::Information : ui::Icon::Critical);
    }

    // A history rewritten before the newest backup, its chain worked out again so that the chain
    // is whole: the backup's journal end is no longer in the journal.
    void backupEndsFindARewrite()
    {
        JournalClock clock;
        Window win;
        win.db.addAccount(account(u"Ali"_s));
        for (int i = 1; i <= 3; ++i)
            QVERIFY(storeAs(win.db.path(), keyOf(win.db), JKind::Bayaran, {{u"Jumlah_perlu_bayar"_s, QString::number(i)}}));
        QString error;
        QVERIFY2(backup::make(win.db.path(), &error), qPrintable(error));
        QVERIFY(win.open(keyOf(win.db)));
        win.click(u"Command4"_s);
        QVERIFY2(win.d.last().text.endsWith(u"Akhir sejarah dalam 1 sandaran masih sama."_s), qPrintable(win.d.last().text));

        // Entry 2 rewritten outside the program, and every chain value from it on made again.
        win.db.tamper(u"sejarah"_s, u"UPDATE sejarah SET catatan = 'lain' WHERE id = 2"_s);
        {
            store::Connection conn(win.db.path());
            QVERIFY(conn.open(nullptr));
            QString previous = store::journal::entry(conn.database(), 1)->rantai;
            for (qint64 id = 2; id <= 3; ++id) {
                const auto e = store::journal::entry(conn.database(), id);
                previous = store::journal::chain(previous, *e);
                QSqlQuery q(conn.database());
                q.prepare(u"UPDATE sejarah SET rantai = ? WHERE id = ?"_s);
                q.addBindValue(previous);
                q.addBindValue(id);
                QVERIFY(q.exec());
            }
            QVERIFY(store::journal::verify(conn.database()).whole);
        }
        win.d.clear();
        win.click(u"Command4"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Critical);
        QVERIFY2(win.d.last().text.contains(u"entri 3 tidak lagi sama dalam sejarah ini"_s), qPrintable(win.d.last().text));
    }

    // "Semak Cetakan": the journal end a printed collection carries, typed back.
    void semakCetakan()
    {
        JournalClock clock;
        Window win;
        win.db.addAccount(account(u"Ali"_s));
        QVERIFY(storeAs(win.db.path(), keyOf(win.db), JKind::Bayaran, {{u"Jumlah_perlu_bayar"_s, u"1"_s}}));
        const QString chain = win.db.value(u"sejarah"_s, u"rantai"_s).left(16);
        QVERIFY(win.open(keyOf(win.db)));
        win.d.type(u"Akhir sejarah : entri 1, rantai %1"_s.arg(chain));
        win.click(u"Command9"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Information);
        QCOMPARE(win.d.last().text, u"Sejarah masih mengandungi entri 1 dengan rantai %1, seperti yang dicetak."_s.arg(chain));
        win.d.type(u"1 %1"_s.arg(QString(16, u'0')));
        win.click(u"Command9"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Critical);
        QVERIFY(win.d.last().text.startsWith(u"Sejarah tidak lagi mengandungi entri 1"_s));
        win.d.type(u"satu"_s);
        win.click(u"Command9"_s);
        QVERIFY(win.d.last().text.startsWith(u"Sila taip nombor entri"_s));
    }
};

QTEST_MAIN(TestSemak)
#include "test_semak.moc"
