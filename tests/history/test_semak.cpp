// "Semak": the chain of the whole journal checked from the statement window.
#include "history.h"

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
                               << u"Sejarah lengkap: 5 entri disemak, tiada yang diubah."_s;
        QTest::newRow("altered")
            << u"UPDATE sejarah SET baki = '0.00' WHERE id = 3"_s
            << u"Entri 3 tidak sepadan dengan rantaian: entri ini atau yang sebelumnya "
               "telah diubah atau disisipkan."_s;
        QTest::newRow("removed") << u"DELETE FROM sejarah WHERE id = 2"_s
                                 << u"Entri 2 tiada: entri telah dibuang daripada sejarah."_s;
        QTest::newRow("removed last")
            << u"DELETE FROM sejarah WHERE id = 5"_s
            << u"Entri 5 dan selepasnya tiada: entri telah dibuang daripada sejarah."_s;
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
            win.db.exec(u"DROP TRIGGER sejarah_tiada_ubah"_s);
            win.db.exec(u"DROP TRIGGER sejarah_tiada_padam"_s);
            const int before = win.db.count(u"sejarah"_s);
            win.db.exec(sql);
            store::Connection conn(win.db.path());
            QVERIFY(conn.open(nullptr));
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
};

QTEST_MAIN(TestSemak)
#include "test_semak.moc"
