// The statement window "Sejarah Akaun": opened from the account screen, its rows and balances
// after a month worked through the screen, the date filter, and the changes of one entry.
#include "bank/ref1.h"
#include "history.h"

#include <QDateEdit>
#include <QLabel>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using JKind = store::journal::Kind;
using Kind = ScriptedDialogs::Kind;

namespace {

const QString kTiadaAkaun = u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s;

// The statement window "Sejarah" opened over the screen, shown.
history::Sejarah* sejarahOf(const Screen& s)
{
    auto* w = s.w->findChild<history::Sejarah*>();
    return w && QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

QTableView* gridOf(QWidget* w)
{
    return w->findChild<QTableView*>(u"DataGrid1"_s);
}

QString label(QWidget* w, const QString& name)
{
    return w->findChild<QLabel*>(name)->text();
}

} // namespace

class TestStatement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A reading, a price change, a fixed bill, a part payment and an overpayment, each through
    // the screen: every column of every row, and each row's balance is the total payable the
    // screen stored.
    void workedCycle()
    {
        JournalClock clock;
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QStringList stored;
        auto payable = [&] { stored << s.stored(u"Jumlah_perlu_bayar"_s); };

        s.d.yes();
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        s.type(7, u"01/12/2026"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        payable();
        s.click(u"Command12"_s);
        s.type(12, u"0.60"_s);
        s.click(u"Command12"_s);
        payable();
        s.d.yes().yes().yes(); // the reading of this cycle named first: "Teruskan juga?"
        s.click(u"Command4"_s);
        s.type(14, u"10"_s);
        s.click(u"Command4"_s);
        payable();
        for (const QString& paid : {u"20"_s, u"50"_s}) {
            s.d.yes().yes().no(); // no receipt printed
            s.click(u"Command2"_s);
            s.type(18, paid);
            s.click(u"Command2"_s);
            payable();
        }
        QCOMPARE(stored,
                 (QStringList{u"44.38"_s, u"45.40"_s, u"55.40"_s, u"35.40"_s, u"-14.60"_s}));
        QCOMPARE(s.d.unanswered, 0);

        s.click(u"Command17"_s);
        history::Sejarah* w = sejarahOf(s);
        QVERIFY(w && w->isVisible());
        QCOMPARE(w->windowTitle(), u"Sejarah Akaun"_s);
        QCOMPARE(w->windowModality(), Qt::WindowModal);
        QCOMPARE(label(w, u"Label1"_s),
                 u"Nama : Ali    No : 12    Gerai : Pasar    Ref-1 : %1"_s.arg(
                     bank::ref1(keyOf(s.db, 0))));
        QTableView* grid = gridOf(w);
        QCOMPARE(headingsOf(grid),
                 (QStringList{u"Tarikh"_s, u"Tarikh Bacaan"_s, u"Perkara"_s, u"Bacaan"_s,
                              u"Kegunaan"_s, u"Caj"_s, u"Bayaran"_s, u"Baki"_s}));
        // The reading's own date beside the time it was recorded.
        const QList<QStringList> expected{
            {u"01/12/2026 09:30"_s,
             u"01/12/2026"_s,
             u"Bacaan baru"_s,
             u"154"_s,
             u"34.00"_s,
             u"19.38"_s,
             {},
             u"44.38"_s},
            {u"02/12/2026 09:30"_s, {}, u"Ubah harga"_s, {}, {}, u"20.40"_s, {}, u"45.40"_s},
            {u"03/12/2026 09:30"_s, {}, u"Bil tetap"_s, {}, {}, u"10.00"_s, {}, u"55.40"_s},
            {u"04/12/2026 09:30"_s, {}, u"Bayaran"_s, {}, {}, {}, u"20.00"_s, u"35.40"_s},
            {u"05/12/2026 09:30"_s, {}, u"Bayaran"_s, {}, {}, {}, u"50.00"_s, u"-14.60"_s},
        };
        QCOMPARE(rowsOf(grid), expected);
        QStringList balances;
        for (const QStringList& r : rowsOf(grid))
            balances << r.last();
        QCOMPARE(balances, stored);
        // Before the first entry the account owed what the screen showed when it opened.
        QCOMPARE(label(w, u"Label5"_s), u"Baki pembukaan : 25.00    Baki penutup : -14.60"_s);
        // Figures stand to the right, texts to the left.
        for (int c = 0; c < 8; ++c) {
            const int align = grid->model()->index(0, c).data(Qt::TextAlignmentRole).toInt();
            QCOMPARE(bool(align & Qt::AlignRight), c >= 3);
        }
        // Read only, and every control named.
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!(grid->model()->flags(grid->model()->index(0, 0)) & Qt::ItemIsEditable));
        QStringList names;
        for (QWidget* c : w->findChildren<QWidget*>())
            if (!c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_"_s) &&
                (qobject_cast<QAbstractButton*>(c) || qobject_cast<QDateEdit*>(c) ||
                 qobject_cast<QTableView*>(c) || qobject_cast<history::UsageChart*>(c)))
                names << c->accessibleName();
        names.sort();
        QCOMPARE(names, (QStringList{u"Akaun Dipadam"_s, u"Batal Bacaan"_s, u"Batal Bayaran"_s,
                                     u"Cetak Penyata"_s, u"Cetak Semula Resit"_s, u"Dari"_s,
                                     u"Eksport CSV"_s, u"Eksport Excel"_s, u"Entri"_s, u"Hingga"_s,
                                     u"Kegunaan 12 bacaan terakhir"_s, u"Semak"_s,
                                     u"Semak Cetakan"_s, u"Tutup"_s}));
        // "Tutup" closes the window; the screen stays on its account.
        w->findChild<QPushButton*>(u"Command5"_s)->click();
        QTRY_VERIFY(!s.w->findChild<history::Sejarah*>());
        QCOMPARE(s.t(1), u"Ali"_s);
    }

    // Each reading's own date ("Tarikh Bacaan") stands beside the time it was recorded, on the
    // screen and on the printout; a reading typed with the date of the one before too, and a
    // statement that begins after the first reading.
    void readingDateBesideItsTime()
    {
        JournalClock clock;
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        for (const auto& [reading, date] :
             {std::pair{u"154"_s, u"28/11/2026"_s}, std::pair{u"160"_s, u"28/11/2026"_s},
              std::pair{u"170"_s, u"29/11/2026"_s}}) {
            s.d.yes();
            s.click(u"Command1"_s);
            s.type(9, reading);
            s.type(7, date);
            s.d.yes();
            s.click(u"Command1"_s);
            QCOMPARE(s.stored(u"Bacaan_semasa"_s), reading);
        }
        QCOMPARE(s.d.pending(), 0);
        s.d.yes().yes().no();
        s.click(u"Command2"_s);
        s.type(18, u"10"_s);
        s.click(u"Command2"_s);
        s.click(u"Command17"_s);
        history::Sejarah* w = sejarahOf(s);
        QVERIFY(w);
        QTableView* grid = gridOf(w);
        QCOMPARE(headingsOf(grid).mid(0, 3),
                 (QStringList{u"Tarikh"_s, u"Tarikh Bacaan"_s, u"Perkara"_s}));
        QList<QStringList> dates;
        for (const QStringList& r : rowsOf(grid))
            dates << r.mid(0, 3);
        QCOMPARE(dates,
                 (QList<QStringList>{{u"01/12/2026 09:30"_s, u"28/11/2026"_s, u"Bacaan baru"_s},
                                     {u"02/12/2026 09:30"_s, u"28/11/2026"_s, u"Bacaan baru"_s},
                                     {u"03/12/2026 09:30"_s, u"29/11/2026"_s, u"Bacaan baru"_s},
                                     {u"04/12/2026 09:30"_s, {}, u"Bayaran"_s}}));
        // From the second day on: the date of a reading that left its date as it was is known all
        // the same.
        w->findChild<QDateEdit*>(u"DTPicker1"_s)->setDate(QDate(2026, 12, 2));
        QCOMPARE(rowsOf(grid).value(0).mid(0, 3),
                 (QStringList{u"02/12/2026 09:30"_s, u"28/11/2026"_s, u"Bacaan baru"_s}));
        // The printout carries the same column.
        s.d.yes();
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QCOMPARE(s.paper.documents.size(), 1);
        QStringList printed;
        for (const auto& t : s.paper.documents[0].texts)
            printed << t.joined();
        QVERIFY(printed.contains(u"Tarikh Bacaan"_s));
        QCOMPARE(printed.filter(u"28/11/2026"_s).size(), 1);
        QCOMPARE(printed.filter(u"29/11/2026"_s).size(), 1);
        const auto at = [&](const QString& text) {
            for (const auto& t : s.paper.documents[0].texts)
                if (t.joined() == text)
                    return std::pair(t.x, t.y);
            return std::pair(0.f, 0.f);
        };
        QCOMPARE(at(u"29/11/2026"_s).second,
                 at(u"03/12/2026 09:30"_s).second); // on the entry's line
        QVERIFY(at(u"29/11/2026"_s).first > at(u"03/12/2026 09:30"_s).first);
    }

    // The statement is of the account shown, not of the first one.
    void ofTheAccountShown()
    {
        JournalClock clock;
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s, u"Tamu"_s, {{u"No"_s, u"7"_s}}));
        QVERIFY(storeAs(s.db.path(), keyOf(s.db, 0), JKind::BilTetap,
                        {{u"Jumlah_perlu_bayar"_s, u"1.00"_s}}));
        QVERIFY(storeAs(s.db.path(), keyOf(s.db, 1), JKind::BilTetap,
                        {{u"Jumlah_perlu_bayar"_s, u"2.00"_s}}));
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        s.click(u"Command17"_s);
        history::Sejarah* w = sejarahOf(s);
        QVERIFY(w);
        QCOMPARE(label(w, u"Label1"_s), u"Nama : Abu    No : 7    Gerai : Tamu    Ref-1 : %1"_s.arg(
                                            bank::ref1(keyOf(s.db, 1))));
        QCOMPARE(rowsOf(gridOf(w)).size(), 1);
        QCOMPARE(rowsOf(gridOf(w))[0].last(), u"2.00"_s);
    }

    // With no account shown "Sejarah" says so and opens nothing.
    void sejarahWithNoAccount()
    {
        Screen s;
        QVERIFY(s.open());
        s.click(u"Command17"_s);
        QCOMPARE(s.d.shown.size(), 1);
        QCOMPARE(s.d.last().text, kTiadaAkaun);
        QCOMPARE(s.d.last().icon, ui::Icon::Exclamation);
        QVERIFY(!sejarahOf(s));
    }

    // "Sejarah" is one of the buttons an entry disables, and comes back with them.
    void sejarahDuringAnEntry_data()
    {
        QTest::addColumn<QString>("entry");
        for (const auto* b :
             {u"Command1", u"Command4", u"Command2", u"Command12", u"Command5", u"Command6"})
            QTest::newRow(QString::fromUtf16(b).toLatin1().constData()) << QString::fromUtf16(b);
    }
    void sejarahDuringAnEntry()
    {
        QFETCH(QString, entry);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QCOMPARE(s.button(u"Command17"_s)->text(), u"Sejarah"_s);
        QVERIFY(s.button(u"Command17"_s)->isEnabled());
        s.d.yes();
        s.click(entry);
        QCOMPARE(s.button(entry)->text() == u"Simpan" || s.button(entry)->text() == u"Ok", true);
        QVERIFY(!s.button(u"Command17"_s)->isEnabled());
    }

    // Both days of the range are in it; the balance before it is that of the last entry before
    // it. The filter reads the journal again.
    void dateFilter_data()
    {
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("balances");
        QTest::addColumn<QString>("opening");
        QTest::newRow("December") << QDate(2026, 12, 1) << QDate(2026, 12, 31)
                                  << QStringList{u"2.00"_s, u"3.00"_s, u"4.00"_s} << u"1.00"_s;
        QTest::newRow("first day only")
            << QDate(2026, 12, 1) << QDate(2026, 12, 1) << QStringList{u"2.00"_s} << u"1.00"_s;
        QTest::newRow("last day only")
            << QDate(2026, 12, 31) << QDate(2026, 12, 31) << QStringList{u"4.00"_s} << u"3.00"_s;
        QTest::newRow("from the beginning")
            << QDate(2026, 1, 1) << QDate(2026, 12, 15)
            << QStringList{u"1.00"_s, u"2.00"_s, u"3.00"_s} << u"0.50"_s;
        QTest::newRow("nothing in it")
            << QDate(2026, 12, 2) << QDate(2026, 12, 14) << QStringList{} << u"2.00"_s;
        QTest::newRow("to before from")
            << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QStringList{} << u"3.00"_s;
    }
    void dateFilter()
    {
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, balances);
        QFETCH(QString, opening);
        JournalClock clock({QDateTime(QDate(2026, 11, 30), QTime(23, 59, 59)),
                            QDateTime(QDate(2026, 12, 1), QTime(0, 0, 0)),
                            QDateTime(QDate(2026, 12, 15), QTime(12, 0)),
                            QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59)),
                            QDateTime(QDate(2027, 1, 1), QTime(0, 0, 0))});
        Window win;
        win.db.addAccount({{u"Nama"_s, u"Ali"_s}, {u"Jumlah_perlu_bayar"_s, u"0.50"_s}});
        const qint64 key = keyOf(win.db);
        for (const QString& baki : {u"1"_s, u"2"_s, u"3"_s, u"4"_s})
            QVERIFY(storeAs(win.db.path(), key, JKind::Bayaran, {{u"Jumlah_perlu_bayar"_s, baki}}));
        QVERIFY(win.open(key));
        // The whole history at first.
        QCOMPARE(win.dari()->date(), QDate(2026, 11, 30));
        QVERIFY(win.hingga()->date() >= QDate(2026, 12, 31));
        QCOMPARE(rowsOf(win.grid()).size(), 4);

        win.dari()->setDate(from);
        win.hingga()->setDate(to);
        QStringList shown;
        for (const QStringList& r : rowsOf(win.grid()))
            shown << r.last();
        QCOMPARE(shown, balances);
        QCOMPARE(win.w->statement().opening, opening);
        QCOMPARE(win.w->statement().closing(), balances.isEmpty() ? opening : balances.last());

        // An entry stored since is read with the next change of the range.
        QVERIFY(storeAs(win.db.path(), key, JKind::Bayaran, {{u"Jumlah_perlu_bayar"_s, u"5"_s}}));
        win.dari()->setDate(QDate(2026, 11, 1));
        win.hingga()->setDate(QDate(2027, 1, 1));
        QCOMPARE(rowsOf(win.grid()).size(), 5);
        QCOMPARE(rowsOf(win.grid()).last().first(), u"01/01/2027 00:00"_s);
    }

    // A double click on an entry lists every field it changed, before and after; a value that
    // did not exist shows as "-".
    void changesOfAnEntry()
    {
        JournalClock clock;
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        s.type(7, u"01/12/2026"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        s.click(u"Command17"_s);
        history::Sejarah* w = sejarahOf(s);
        QVERIFY(w);
        s.d.clear();
        doubleClick(gridOf(w), 0);
        QCOMPARE(s.d.shown.size(), 1);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().title, u"Perubahan"_s);
        QCOMPARE(s.d.last().icon, ui::Icon::Information);
        QCOMPARE(
            s.d.last().text.split(u"\r\n"_s),
            (QStringList{u"Bacaan baru, 01/12/2026 09:30"_s,
                         u"Tarikh_bacaan_dahulu: 01/10/2026 → 01/11/2026"_s,
                         u"Tarikh_bacaan_semasa: 01/11/2026 → 01/12/2026"_s,
                         u"Bacaan_dahulu: 100 → 120"_s, u"Bacaan_semasa: 120 → 154"_s,
                         u"kegunaan: 20.00 → 34.00"_s, u"Bil_semasa: 11.40 → 19.38"_s,
                         u"Tunggakan: 13.60 → 25.00"_s, u"Jumlah_perlu_bayar: 25.00 → 44.38"_s}));
        w->close();
        QTRY_VERIFY(!s.w->findChild<history::Sejarah*>());

        // A new account: every field from nothing.
        s.click(u"Command6"_s);
        s.type(1, u"Siti"_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.t(1), u"Siti"_s);
        s.click(u"Command17"_s);
        w = sejarahOf(s);
        QVERIFY(w);
        QCOMPARE(rowsOf(gridOf(w)).size(), 1);
        s.d.clear();
        doubleClick(gridOf(w), 0);
        const QStringList lines = s.d.last().text.split(u"\r\n"_s);
        QCOMPARE(lines.value(0), u"Akaun baru, 02/12/2026 09:30"_s);
        QCOMPARE(lines.value(1), u"Nama: - → Siti"_s);
        QCOMPARE(lines.value(2), u"No: - → -"_s);
        QCOMPARE(lines.size(), 1 + store::bilAir().fields.size());
    }
};

QTEST_MAIN(TestStatement)
#include "test_statement.moc"
