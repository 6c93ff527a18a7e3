// The report window: its controls, the block lists, "Lihat", "Bersih", "Keluar", the close
// box, the title and the block totals.
#include "form2_window.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Accounts named after their block and place: A1, A2, B1 ...
void addBlocks(TestDb& db, const QStringList& blocks, const QString& table = u"bil_air"_s)
{
    QHash<QString, int> seen;
    for (const QString& g : blocks)
        db.addAccount({{u"Gerai"_s, g}, {u"Nama"_s, g + QString::number(++seen[g])}}, table);
}

// Another connection stores, then checkpoints the journal and starts it again from its
// beginning, waiting for no one: true when no read of another connection stood in the way.
bool journalCanBeReset(const TestDb& db)
{
    db.exec(u"UPDATE Harga SET kiri = kiri + 1"_s); // a store that changes nothing writes nothing
    const QString name = u"checkpoint"_s;
    bool reset = false;
    {
        QSqlDatabase c = QSqlDatabase::addDatabase(u"QSQLITE"_s, name);
        c.setDatabaseName(db.path());
        c.setConnectOptions(u"QSQLITE_BUSY_TIMEOUT=0"_s);
        if (c.open()) {
            QSqlQuery q(c);
            reset =
                q.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s) && q.next() && q.value(0).toInt() == 0;
        }
    }
    QSqlDatabase::removeDatabase(name);
    return reset && QFileInfo(db.path() + u"-wal"_s).size() == 0;
}

} // namespace

class TestForm2 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void windowAsDesigned()
    {
        Form2Window w;
        QVERIFY(w.open());
        QWidget* f = w.form;
        QCOMPARE(f->windowTitle(), u"Majlis Daerah Tembulor"_s);
        // Wider than designed by the column of the whole selection's totals.
        QCOMPARE(f->size(), QSize(994, 463));
        QCOMPARE(f->minimumSize(), f->maximumSize());
        QCOMPARE(f->pos(), QPoint(3, 22));
        QVERIFY(!(f->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(f->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(f->windowFlags() & Qt::WindowCloseButtonHint);

        const QList<std::tuple<QString, QString, QPoint>> buttons{
            {u"Command1"_s, u"Lihat"_s, {200, 48}},
            {u"Command3"_s, u"Bersih"_s, {258, 48}},
            {u"Command2"_s, u"Cetak Laporan"_s, {336, 432}},
            {u"Command5"_s, u"Cetak Bil"_s, {440, 432}},
            {u"Command4"_s, u"Keluar"_s, {518, 432}}};
        for (const auto& [name, caption, at] : buttons) {
            auto* b = w.get<QPushButton>(name);
            QVERIFY2(b, qPrintable(name));
            QCOMPARE(b->text(), caption);
            QCOMPARE(b->pos(), at);
        }
        const QList<std::pair<QString, QString>> accessible{
            {u"Text1"_s, u"Tajuk"_s},
            {u"DataGrid1"_s, u"Senarai Laporan"_s},
            {u"Combo1"_s, u"Paparan Laporan"_s},
            {u"Check1"_s, u"Tambah Gerai Ke Laporan"_s},
            {u"Combo2"_s, u"Jumlah RM Untuk Gerai"_s}};
        for (const auto& [name, text] : accessible)
            QCOMPARE(w.get<QWidget>(name)->accessibleName(), text);
        QCOMPARE(w.get<QLabel>(u"Label1"_s)->text(), u"Tajuk :"_s);
        QVERIFY(w.get<QLabel>(u"Label1"_s)->font().bold());
        QCOMPARE(w.text1()->pos(), QPoint(176, 8));
        QCOMPARE(w.get<QWidget>(u"DataGrid1"_s)->geometry(), QRect(0, 32, 793, 337));
        QCOMPARE(w.get<QWidget>(u"Frame1"_s)->pos(), QPoint(8, 376));
        QCOMPARE(w.get<QWidget>(u"Frame2"_s)->pos(), QPoint(336, 376));
        QCOMPARE(w.check1()->text(), u"Tambah Gerai Ke Laporan"_s);
        QVERIFY(!w.check1()->isChecked());
        QCOMPARE(w.labels(), (QStringList{u"Semasa : RM"_s, u"Tunggak : RM"_s, u"Lain-lain : RM"_s,
                                          u"Perlu Bayar : RM"_s, u"Bayaran : RM"_s}));
        for (int i = 2; i <= 6; ++i)
            QCOMPARE(w.get<QLabel>(u"Label%1"_s.arg(i))->pos(), QPoint(602, 376 + 16 * (i - 2)));
        for (int i = 1; i <= 4; ++i)
            QVERIFY(w.get<QWidget>(u"Line%1"_s.arg(i)));

        // The grid: eight columns with their headings, read-only.
        auto* view = w.get<QTableView>(u"DataGrid1"_s);
        QCOMPARE(view->editTriggers(), QAbstractItemView::NoEditTriggers);
        QStringList headings;
        for (int c = 0; c < view->model()->columnCount(); ++c)
            headings << view->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings,
                 (QStringList{u"Nama"_s, u"No Gerai"_s, u"Nama Gerai"_s, u"Semasa"_s,
                              u"Tunggakan"_s, u"Lain-lain"_s, u"Perlu Bayar"_s, u"Bayaran"_s}));
        QCOMPARE(w.text1()->text(), w.db.value(u"Harga"_s, u"tanda"_s));
    }

    void blockLists_data()
    {
        QTest::addColumn<QStringList>("accounts");
        QTest::addColumn<QStringList>("selection");
        QTest::addColumn<QStringList>("combo1");
        QTest::addColumn<QStringList>("combo2");
        const QStringList none;
        QTest::newRow("A A B B B C")
            << QStringList{u"A"_s, u"A"_s, u"B"_s, u"B"_s, u"B"_s, u"C"_s} << none
            << QStringList{u"Semua"_s, u"A"_s, u"B"_s, u"C"_s} << none;
        QTest::newRow("A B A") << QStringList{u"A"_s, u"B"_s, u"A"_s} << none
                               << QStringList{u"Semua"_s, u"A"_s, u"B"_s, u"A"_s} << none;
        QTest::newRow("selection C then A")
            << QStringList{u"A"_s, u"C"_s} << QStringList{u"C"_s, u"C"_s, u"A"_s}
            << QStringList{u"Semua"_s, u"A"_s, u"C"_s} << QStringList{u"C"_s, u"A"_s};
        QTest::newRow("exact comparison")
            << QStringList{u"Pasar"_s, u"pasar"_s, u"Pasar "_s}
            << QStringList{u"Pasar"_s, u"pasar"_s}
            << QStringList{u"Semua"_s, u"Pasar"_s, u"pasar"_s, u"Pasar "_s}
            << QStringList{u"Pasar"_s, u"pasar"_s};
        QTest::newRow("empty block is a block of its own")
            << QStringList{u"A"_s, QString(), QString(), u"B"_s} << QStringList{QString(), u"A"_s}
            << QStringList{u"Semua"_s, u"A"_s, QString(), u"B"_s} << QStringList{QString(), u"A"_s};
        QTest::newRow("first block named Semua")
            << QStringList{u"Semua"_s, u"B"_s} << none << QStringList{u"Semua"_s, u"B"_s} << none;
        QTest::newRow("no account") << none << none << QStringList{u"Semua"_s} << none;
    }
    void blockLists()
    {
        QFETCH(QStringList, accounts);
        QFETCH(QStringList, selection);
        QFETCH(QStringList, combo1);
        QFETCH(QStringList, combo2);
        Form2Window w;
        addBlocks(w.db, accounts);
        addBlocks(w.db, selection, u"bil_air_aktif"_s);
        QVERIFY(w.open());
        QCOMPARE(Form2Window::items(w.combo1()), combo1);
        QCOMPARE(Form2Window::items(w.combo2()), combo2);
        QCOMPARE(w.combo1()->currentText(), QString());
        QCOMPARE(w.combo2()->currentText(), QString());
        QCOMPARE(w.grid()->rowCount(), selection.size());
    }

    // Each activation builds both lists again instead of adding a further copy.
    void activationBuildsTheListsAgain()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"B"_s});
        addBlocks(w.db, {u"A"_s}, u"bil_air_aktif"_s);
        QVERIFY(w.open());
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form));
        QWidget menu;
        menu.show();
        for (int round = 0; round < 2; ++round) {
            menu.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&menu));
            if (round == 1) { // changed meanwhile by another window
                addBlocks(w.db, {u"C"_s});
                storedElsewhere(w.db,
                                u"UPDATE bil_air SET \"Gerai\" = 'D' WHERE \"Nama\" = 'A1'"_s);
            }
            w.combo1()->setEditText(u"B"_s);
            w.form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.form));
        }
        QCOMPARE(Form2Window::items(w.combo1()), (QStringList{u"Semua"_s, u"D"_s, u"B"_s, u"C"_s}));
        QCOMPARE(Form2Window::items(w.combo2()), QStringList{u"A"_s});
        QCOMPARE(w.combo1()->currentText(), u"B"_s); // what the operator typed stays
    }

    // The lists are kept between reads; whatever another window wrote meanwhile shows at the
    // next "Lihat" or activation, and this window's own "Bersih" at once.
    void listsFollowOtherWindowsWrites()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"B"_s});
        QVERIFY(w.open());
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form));

        storedElsewhere(w.db, u"UPDATE bil_air SET \"Gerai\" = 'D' WHERE \"Nama\" = 'A1'"_s);
        w.lihat(u"Semua"_s);
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"D"_s, u"B"_s}));
        QCOMPARE(Form2Window::items(w.combo1()), (QStringList{u"Semua"_s, u"D"_s, u"B"_s}));
        w.lihat(u"Semua"_s);
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"D"_s, u"B"_s}));

        QWidget menu;
        menu.show();
        menu.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        storedElsewhere(w.db, u"DELETE FROM bil_air_aktif WHERE \"Gerai\" = 'D'"_s);
        w.form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.form));
        QCOMPARE(Form2Window::items(w.combo2()), QStringList{u"B"_s});

        w.click(u"Command3"_s);
        QCOMPARE(Form2Window::items(w.combo2()), QStringList());
        w.lihat(u"B"_s, true);
        QCOMPARE(Form2Window::items(w.combo2()), QStringList{u"B"_s});
    }

    void lihat_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("tambah");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("combo2");
        // bil_air holds A1 A2 B1 A3 C1; the selection holds B1 before.
        QTest::newRow("Semua") << u"Semua"_s << false
                               << QStringList{u"A1"_s, u"A2"_s, u"B1"_s, u"A3"_s, u"C1"_s}
                               << QStringList{u"A"_s, u"B"_s, u"A"_s, u"C"_s};
        QTest::newRow("one block, every run of it")
            << u"A"_s << false << QStringList{u"A1"_s, u"A2"_s, u"A3"_s} << QStringList{u"A"_s};
        QTest::newRow("ticked: added after")
            << u"C"_s << true << QStringList{u"B1"_s, u"C1"_s} << QStringList{u"B"_s, u"C"_s};
        QTest::newRow("ticked, same block twice")
            << u"B"_s << true << QStringList{u"B1"_s, u"B1"_s} << QStringList{u"B"_s};
        QTest::newRow("typed in another case")
            << u" a"_s << false << QStringList{u"A1"_s, u"A2"_s, u"A3"_s} << QStringList{u"A"_s};
    }
    void lihat()
    {
        QFETCH(QString, block);
        QFETCH(bool, tambah);
        QFETCH(QStringList, names);
        QFETCH(QStringList, combo2);
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"A"_s, u"B"_s, u"A"_s, u"C"_s});
        addBlocks(w.db, {u"B"_s}, u"bil_air_aktif"_s);
        const auto before = w.rows(u"bil_air"_s);
        QVERIFY(w.open());
        w.pick(0);
        QVERIFY(w.labels()[0] != u"Semasa : RM"_s);

        // A block the selection holds already is added again only after "Ya".
        const bool again = tambah && block == u"B";
        if (again)
            w.dialogs.yes();
        w.lihat(block, tambah);
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Nama"_s), names);
        QCOMPARE(w.rows(u"bil_air"_s), before);
        QCOMPARE(w.dialogs.shown.size(), again ? 1 : 0);
        if (again) {
            QCOMPARE(w.dialogs.last().text,
                     u"Gerai B sudah ada dalam senarai laporan. Tambah akaunnya sekali lagi?"_s);
            QCOMPARE(w.dialogs.last().defaultButton, 1);
        }
        // The window loaded afresh, in place.
        QVERIFY(w.form && w.form->isVisible());
        QCOMPARE(w.grid()->rowCount(), names.size());
        for (int r = 0; r < names.size(); ++r)
            QCOMPARE(w.grid()->index(r, 0).data().toString(), names[r]);
        QCOMPARE(Form2Window::items(w.combo2()), combo2);
        QCOMPARE(Form2Window::items(w.combo1()).size(), 5);
        // What was typed or chosen and the tick stay, for the next block.
        QCOMPARE(w.check1()->isChecked(), tambah);
        QCOMPARE(w.combo1()->currentText(), block);
        QCOMPARE(w.combo2()->currentText(), QString());
        QCOMPARE(w.labels()[0], u"Semasa : RM"_s);
    }

    // "Lihat" with a block text that names no account, or with none (as on the reloaded
    // window, whose box is empty): a notice, and the selection and the window stay as they were.
    void lihatWithNoAccount_data()
    {
        QTest::addColumn<QString>("block");
        QTest::addColumn<bool>("tambah");
        for (const bool tambah : {false, true}) {
            const char* tick = tambah ? "ticked" : "unticked";
            QTest::addRow("empty text, %s", tick) << QString() << tambah;
            QTest::addRow("unmatched text, %s", tick) << u"Tiada"_s << tambah;
            QTest::addRow("blanks only, %s", tick) << u"  "_s << tambah;
            QTest::addRow("a block inside the name, %s", tick) << u"TAM"_s << tambah;
        }
    }
    void lihatWithNoAccount()
    {
        QFETCH(QString, block);
        QFETCH(bool, tambah);
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"TAMU"_s, u"A"_s});
        addBlocks(w.db, {u"TAMU"_s, u"A"_s}, u"bil_air_aktif"_s);
        const auto before = w.rows(u"bil_air_aktif"_s);
        QVERIFY(w.open());
        w.lihat(block, tambah);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.last().kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(w.dialogs.last().title, u"Mesej"_s);
        QCOMPARE(w.dialogs.last().text, u"Tiada akaun bagi gerai ini."_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Exclamation);
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
        // The window as it was, to mend the text.
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"TAMU"_s, u"A"_s}));
        QCOMPARE(w.combo1()->currentText(), block);
        QCOMPARE(w.check1()->isChecked(), tambah);
    }

    // A double click on "Lihat": the second click lands on the reloaded window, which keeps the
    // block typed, and copies the same block again in place of the first copy.
    void doubleClickOnLihat()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"B"_s, u"A"_s});
        QVERIFY(w.open());
        w.combo1()->setEditText(u"A"_s);
        // As the window system delivers it: press, release, press, release.
        auto* lihat = w.get<QPushButton>(u"Command1"_s);
        QTest::mouseDClick(w.form->windowHandle(), Qt::LeftButton, {},
                           lihat->mapTo(w.form, lihat->rect().center()));
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Nama"_s), (QStringList{u"A1"_s, u"A2"_s}));
        QCOMPARE(w.grid()->rowCount(), 2);
        QCOMPARE(Form2Window::items(w.combo2()), QStringList{u"A"_s});
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // The grid: each column shows its field; the amounts stand on the right of their columns,
    // and names and blocks stay on one line however long.
    void gridColumns()
    {
        Form2Window w;
        const QStringList fields{u"Nama"_s,
                                 u"No"_s,
                                 u"Gerai"_s,
                                 u"Bil_semasa"_s,
                                 u"Tunggakan"_s,
                                 u"lain_lain"_s,
                                 u"Jumlah_perlu_bayar"_s,
                                 u"BTRM"_s};
        const QStringList values{u"Abdul Rahman bin Mohd Yusof Al-Haj"_s,
                                 u"PB12"_s,
                                 u"PASAR BESAR TAMBAHAN UTARA"_s,
                                 u"12.50"_s,
                                 u"1,234.00"_s,
                                 u"0.00"_s,
                                 u"1,246.50"_s,
                                 u"20.00"_s};
        QMap<QString, QString> account;
        for (qsizetype c = 0; c < fields.size(); ++c)
            account[fields[c]] = values[c];
        w.db.addAccount(account, u"bil_air_aktif"_s);
        QVERIFY(w.open());
        auto* view = w.get<QTableView>(u"DataGrid1"_s);
        QVERIFY(!view->wordWrap());
        const QList<bool> onTheRight{false, false, false, true, true, true, true, true};
        for (int c = 0; c < 8; ++c) {
            const QModelIndex cell = view->model()->index(0, c);
            QCOMPARE(cell.data().toString(), values[c]);
            const auto alignment = Qt::Alignment(cell.data(Qt::TextAlignmentRole).toInt());
            QVERIFY2(bool(alignment & Qt::AlignRight) == onTheRight[c], qPrintable(fields[c]));
        }
    }

    // The grid reads its rows a page at a time: whether the keys of the selection follow one
    // another (as "Lihat" leaves them) or not, every row shows in its place, on either side
    // of a page's end.
    void gridRowsAcrossPages_data()
    {
        QTest::addColumn<QString>("gaps");
        QTest::newRow("keys in one run") << QString();
        QTest::newRow("every third row deleted")
            << u"DELETE FROM bil_air_aktif WHERE turutan % 3 = 0"_s;
    }
    void gridRowsAcrossPages()
    {
        QFETCH(QString, gaps);
        Form2Window w;
        w.db.exec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900) "
            "INSERT INTO bil_air_aktif (turutan, \"Nama\", \"Gerai\", \"BTRM\") SELECT i, 'A' || i, 'A', i || '.00' FROM n"_s);
        if (!gaps.isEmpty())
            w.db.exec(gaps);
        const QStringList names = w.db.column(u"bil_air_aktif"_s, u"Nama"_s);
        const QStringList btrm = w.db.column(u"bil_air_aktif"_s, u"BTRM"_s);
        QVERIFY(w.open());
        auto* model = w.get<QTableView>(u"DataGrid1"_s)->model();
        QCOMPARE(model->rowCount(), names.size());
        for (int r : {0, 255, 256, 257, 511, 512, int(names.size()) - 1, 300, 1}) {
            QCOMPARE(model->index(r, 0).data().toString(), names[r]);
            QCOMPARE(model->index(r, 7).data().toString(), btrm[r]);
        }
    }

    // Once the window has loaded, and after it has shown other rows, filled the selection or
    // shown totals, no read of its own stays open: another connection can checkpoint the
    // journal and start it again, so that it does not grow with the stores of other windows.
    void noReadOutlivesALoad_data()
    {
        QTest::addColumn<QString>("step");
        QTest::newRow("opened") << u"opened"_s;
        QTest::newRow("scrolled to the last row") << u"scrolled"_s;
        QTest::newRow("after Lihat") << u"lihat"_s;
        QTest::newRow("after totals") << u"totals"_s;
    }
    void noReadOutlivesALoad()
    {
        QFETCH(QString, step);
        if (TestDb::onServer())
            QSKIP("about the write-ahead journal of the SQLite file");
        Form2Window w;
        // More rows than a grid reads at once.
        w.db.exec(
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) "
            "INSERT INTO bil_air (\"Nama\", \"No\", \"Gerai\") SELECT 'A' || i, i, 'A' FROM n"_s);
        w.db.exec(
            u"INSERT INTO bil_air_aktif (\"Nama\", \"No\", \"Gerai\") SELECT \"Nama\", \"No\", \"Gerai\" FROM bil_air ORDER BY turutan"_s);
        QVERIFY(w.open());
        QVERIFY(QTest::qWaitForWindowExposed(w.form));
        auto* view = w.get<QTableView>(u"DataGrid1"_s);
        if (step == u"scrolled")
            view->scrollToBottom();
        else if (step == u"lihat")
            w.lihat(u"Semua"_s);
        else if (step == u"totals")
            w.pick(0);
        QCoreApplication::processEvents(); // the grid painted, the rows shown read
        QVERIFY(journalCanBeReset(w.db));
        // The grid holds the whole selection all the same.
        QCOMPARE(view->model()->rowCount(), 1000);
        QCOMPARE(view->model()->index(999, 0).data().toString(), u"A1000"_s);
        QCOMPARE(view->model()->index(0, 0).data().toString(), u"A1"_s);
        if (step == u"totals")
            QCOMPARE(w.labels()[0], u"Semasa : RM 0.00"_s);
    }

    void oneBlockThenAnotherTicked()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"A"_s, u"B"_s});
        QVERIFY(w.open());
        w.lihat(u"A"_s);
        w.lihat(u"B"_s, true);
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Nama"_s),
                 (QStringList{u"A1"_s, u"A2"_s, u"B1"_s}));
        QVERIFY(w.check1()->isChecked()); // the tick stays for a further block
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"A"_s, u"B"_s}));
    }

    // Every field is copied as it stands but BTRM, which the selection holds in the money format
    // "#,##0.00", as the grid shows it; JD has no column.
    void copyKeepsTheFields_data()
    {
        QTest::addColumn<QString>("btrm");
        QTest::addColumn<QString>("copied");
        QTest::newRow("1234.5") << u"1234.5"_s << u"1,234.50"_s;
        QTest::newRow("already formatted") << u"1,000.00"_s << u"1,000.00"_s;
        QTest::newRow("grouped, one decimal") << u"1,234.5"_s << u"1,234.50"_s;
        QTest::newRow("grouped, no decimals") << u"1,234"_s << u"1,234.00"_s;
        QTest::newRow("rounded") << u"0.125"_s << u"0.13"_s;
        QTest::newRow("negative") << u"-12.5"_s << u"-12.50"_s;
        QTest::newRow("negative zero") << u"-0.00"_s << u"0.00"_s;
        QTest::newRow("a leading zero") << u"01.50"_s << u"1.50"_s;
        QTest::newRow("point first") << u".5"_s << u"0.50"_s;
        QTest::newRow("blanks around") << u" 7 "_s << u"7.00"_s;
        QTest::newRow("no amount") << u"tiada"_s << u"tiada"_s;
        QTest::newRow("empty") << QString() << QString();
    }
    void copyKeepsTheFields()
    {
        QFETCH(QString, btrm);
        QFETCH(QString, copied);
        Form2Window w;
        QMap<QString, QString> account;
        for (const auto& f : store::bilAir().fields)
            account[f.name] = f.name + u" 1.5"_s;
        account[u"Gerai"_s] = u"Pasar"_s;
        account[u"BTRM"_s] = btrm;
        w.db.addAccount(account);
        QVERIFY(w.open());
        w.lihat(u"Pasar"_s);
        QCOMPARE(w.db.count(u"bil_air_aktif"_s), 1);
        for (const auto& f : store::bilAirAktif().fields)
            QCOMPARE(w.db.value(u"bil_air_aktif"_s, f.name),
                     f.name == u"BTRM" ? copied : account[f.name]);
        QCOMPARE(w.grid()->index(0, 7).data().toString(), copied);
        QCOMPARE(w.db.value(u"bil_air"_s, u"BTRM"_s), btrm);
    }

    void bersihEmptiesTheSelection()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"B"_s});
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        const QString lastKey = w.db.column(u"bil_air_aktif"_s, u"turutan"_s).last();
        w.click(u"Command3"_s);
        QCOMPARE(w.db.count(u"bil_air_aktif"_s), 0);
        QCOMPARE(w.grid()->rowCount(), 0);
        QVERIFY(w.combo2()->count() == 0);
        QCOMPARE(w.db.count(u"bil_air"_s), 2);
        QVERIFY(w.dialogs.shown.isEmpty());
        QVERIFY(w.form && w.form->isVisible());
        // The keys of the rows emptied are not given again: on the file the emptying appended an
        // empty row before deleting every row, and it took a key; a server's sequence never goes
        // back.
        w.lihat(u"A"_s, true);
        QCOMPARE(w.db.value(u"bil_air_aktif"_s, u"turutan"_s).toLongLong(),
                 lastKey.toLongLong() + (TestDb::onServer() ? 1 : 2));
    }

    void keluarEmptiesAndCloses_data()
    {
        QTest::addColumn<bool>("withSelection");
        QTest::newRow("with a selection") << true;
        QTest::newRow("already empty") << false;
    }
    void keluarEmptiesAndCloses()
    {
        QFETCH(bool, withSelection);
        Form2Window w;
        addBlocks(w.db, {u"A"_s});
        if (withSelection)
            addBlocks(w.db, {u"A"_s, u"B"_s}, u"bil_air_aktif"_s);
        QVERIFY(w.open());
        w.click(u"Command4"_s);
        QTRY_VERIFY(!w.form); // closed and gone
        QCOMPARE(w.db.count(u"bil_air_aktif"_s), 0);
        QCOMPARE(w.db.count(u"bil_air"_s), 1);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    void closeBoxKeepsTheSelection()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s, u"B"_s});
        QVERIFY(w.open());
        w.lihat(u"B"_s);
        w.form->close();
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.db.column(u"bil_air_aktif"_s, u"Nama"_s), QStringList{u"B1"_s});
        QVERIFY(w.open());
        QCOMPARE(w.grid()->rowCount(), 1);
        QCOMPARE(Form2Window::items(w.combo2()), QStringList{u"B"_s});
    }

    // The title is stored when the window loads afresh and when it closes.
    void titleIsStored_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("Lihat") << u"Command1"_s;
        QTest::newRow("Bersih") << u"Command3"_s;
        QTest::newRow("Keluar") << u"Command4"_s;
        QTest::newRow("close box") << QString();
    }
    void titleIsStored()
    {
        QFETCH(QString, how);
        Form2Window w;
        addBlocks(w.db, {u"A"_s});
        QVERIFY(w.open());
        w.typeTitle(u"Laporan Pasar Mac"_s);
        w.combo1()->setEditText(
            u"A"_s); // "Lihat" of a block that has accounts loads the window afresh
        if (how.isEmpty())
            w.form->close();
        else
            w.click(how);
        QCOMPARE(w.db.value(u"Harga"_s, u"tanda"_s), u"Laporan Pasar Mac"_s);
        if (w.form)
            QCOMPARE(w.text1()->text(), u"Laporan Pasar Mac"_s);
    }

    // A title that cannot be stored: the operator is told, the typed title stays, and the
    // close box leaves the window open to try again.
    void titleThatCannotBeStored()
    {
        Form2Window w;
        addBlocks(w.db, {u"A"_s});
        addBlocks(w.db, {u"A"_s}, u"bil_air_aktif"_s);
        const QString stored = w.db.value(u"Harga"_s, u"tanda"_s);
        refuse(w.db, u"Harga"_s, u"UPDATE"_s);
        QVERIFY(w.open());
        w.typeTitle(u"Tajuk Baru"_s);
        w.click(u"Command3"_s); // "Bersih" still empties, then keeps the title to store later
        QCOMPARE(w.db.count(u"bil_air_aktif"_s), 0);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QCOMPARE(w.text1()->text(), u"Tajuk Baru"_s);
        w.form->close();
        QCOMPARE(w.dialogs.shown.size(), 2);
        QVERIFY(w.form && w.form->isVisible());
        QCOMPARE(w.db.value(u"Harga"_s, u"tanda"_s), stored);
        allow(w.db, u"Harga"_s);
        w.form->close();
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.db.value(u"Harga"_s, u"tanda"_s), u"Tajuk Baru"_s);
    }

    // A failed store leaves the old selection whole and says so; nothing half-done.
    void failedStoreLeavesTheSelection_data()
    {
        QTest::addColumn<QString>("refused"); // the change of bil_air_aktif refused
        QTest::addColumn<QString>("when");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("tambah");
        const QString b2 = u"NEW.\"Nama\" = 'B2'"_s;
        QTest::newRow("Lihat fails mid-copy") << u"INSERT"_s << b2 << u"Command1"_s << false;
        QTest::newRow("Lihat ticked fails mid-copy") << u"INSERT"_s << b2 << u"Command1"_s << true;
        QTest::newRow("Lihat cannot empty") << u"DELETE"_s << QString() << u"Command1"_s << false;
        QTest::newRow("Bersih cannot empty") << u"DELETE"_s << QString() << u"Command3"_s << false;
        QTest::newRow("Keluar cannot empty") << u"DELETE"_s << QString() << u"Command4"_s << false;
    }
    void failedStoreLeavesTheSelection()
    {
        QFETCH(QString, refused);
        QFETCH(QString, when);
        QFETCH(QString, button);
        QFETCH(bool, tambah);
        Form2Window w;
        addBlocks(w.db, {u"B"_s, u"B"_s, u"B"_s});
        addBlocks(w.db, {u"A"_s}, u"bil_air_aktif"_s);
        const auto before = w.rows(u"bil_air_aktif"_s);
        refuse(w.db, u"bil_air_aktif"_s, refused, when);
        QVERIFY(w.open());
        w.combo1()->setEditText(u"Semua"_s);
        w.check1()->setChecked(tambah);
        w.click(button);
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.last().title, u"Mesej"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY(w.dialogs.last().text.startsWith(u"Maklumat tidak dapat disimpan."_s));
        // The window stays as it was, to try again.
        QVERIFY(w.form && w.form->isVisible());
        QCOMPARE(w.combo1()->currentText(), u"Semua"_s);
        QCOMPARE(w.check1()->isChecked(), tambah);
    }

    void totals_data()
    {
        QTest::addColumn<QStringList>("bilSemasa");
        QTest::addColumn<QStringList>("btrm");
        QTest::addColumn<QString>("semasa");
        QTest::addColumn<QString>("bayaran");
        QTest::newRow("10.5 + 2") << QStringList{u"10.5"_s, u"2"_s} << QStringList{u"0"_s, u"0"_s}
                                  << u"12.50"_s << u"0.00"_s;
        QTest::newRow("thousands") << QStringList{u"1234.5"_s} << QStringList{u"1234.5"_s}
                                   << u"1,234.50"_s << u"1,234.50"_s;
        QTest::newRow("formatted texts")
            << QStringList{u"1,000.00"_s, u"0.25"_s} << QStringList{u"2,000.5"_s, u"1"_s}
            << u"1,000.25"_s << u"2,001.50"_s;
        QTest::newRow("no amount counts 0")
            << QStringList{u""_s, u"tiada"_s, u"5"_s} << QStringList{u"-"_s, u"3"_s, QString()}
            << u"5.00"_s << u"3.00"_s;
    }
    void totals()
    {
        QFETCH(QStringList, bilSemasa);
        QFETCH(QStringList, btrm);
        QFETCH(QString, semasa);
        QFETCH(QString, bayaran);
        Form2Window w;
        w.db.addAccount({{u"Gerai"_s, u"B"_s}, {u"Bil_semasa"_s, u"99"_s}, {u"BTRM"_s, u"99"_s}});
        for (qsizetype i = 0; i < bilSemasa.size(); ++i)
            w.db.addAccount({{u"Gerai"_s, u"A"_s},
                             {u"Bil_semasa"_s, bilSemasa[i]},
                             {u"Tunggakan"_s, u"1.5"_s},
                             {u"lain_lain"_s, u"0.5"_s},
                             {u"Jumlah_perlu_bayar"_s, u"2"_s},
                             {u"BTRM"_s, btrm[i]}});
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"B"_s, u"A"_s}));
        const auto before = w.rows(u"bil_air_aktif"_s);
        const QString n = QString::number(1.5 * double(bilSemasa.size()), 'f', 2);
        const QStringList expected{
            u"Semasa : RM "_s + semasa, u"Tunggak : RM "_s + n,
            u"Lain-lain : RM "_s + QString::number(0.5 * double(bilSemasa.size()), 'f', 2),
            u"Perlu Bayar : RM "_s + QString::number(2 * bilSemasa.size()) + u".00"_s,
            u"Bayaran : RM "_s + bayaran};
        for (int round = 0; round < 2; ++round) { // a second pick shows the same, not twice as much
            w.pick(1);
            QCOMPARE(w.labels(), expected);
        }
        w.pick(0);
        QCOMPARE(w.labels()[0], u"Semasa : RM 99.00"_s);
        QCOMPARE(w.rows(u"bil_air_aktif"_s), before);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // A block in two runs: either entry shows the totals of all its accounts.
    void totalsOfABlockInTwoRuns()
    {
        Form2Window w;
        w.db.addAccount({{u"Gerai"_s, u"A"_s}, {u"Bil_semasa"_s, u"10.5"_s}});
        w.db.addAccount({{u"Gerai"_s, u"B"_s}, {u"Bil_semasa"_s, u"7"_s}});
        w.db.addAccount({{u"Gerai"_s, u"A"_s}, {u"Bil_semasa"_s, u"2"_s}});
        w.db.addAccount({{u"Gerai"_s, QString()}, {u"Bil_semasa"_s, u"4"_s}});
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"A"_s, u"B"_s, u"A"_s, QString()}));
        for (int entry : {0, 2}) {
            w.pick(entry);
            QCOMPARE(w.labels()[0], u"Semasa : RM 12.50"_s);
        }
        w.pick(3); // the accounts without a block
        QCOMPARE(w.labels()[0], u"Semasa : RM 4.00"_s);
    }
};

QTEST_MAIN(TestForm2)
#include "test_form2.moc"
