// "Eksport" of the report window: the selection as the grid shows it on a first sheet, the
// totals of every block and the grand total on the sheet "Jumlah", read back with openpyxl;
// as CSV two files; a folder that takes no file is told, and nothing is left.
#include "form2_window.h"
#include "reports/totals.h"
#include "store/schema/connection.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// Puts an account straight into bil_air_aktif, the selection the window reports on, so no test
// here has to press "Lihat" first. The arrears 1, the other charges 0.5 and the amount due
// 1,234.50 are the same for every account; the expected totals depend on this, so four accounts
// give 4.00, 2.00 and 4938.00.
void add(TestDb& db, const QString& gerai, const QString& nama, const QString& semasa,
         const QString& btrm)
{
    db.addAccount({{u"Gerai"_s, gerai},
                   {u"Nama"_s, nama},
                   {u"No"_s, nama.left(2)},
                   {u"Bil_semasa"_s, semasa},
                   {u"Tunggakan"_s, u"1"_s},
                   {u"lain_lain"_s, u"0.5"_s},
                   {u"Jumlah_perlu_bayar"_s, u"1,234.50"_s},
                   {u"BTRM"_s, btrm}},
                  u"bil_air_aktif"_s);
}

// Brings a row of cells to plain strings, so that it compares with a list: a number is printed
// with two decimals and no thousands separator (4938 gives "4938.00"), other cells keep their
// text.
QStringList texts(const QList<XlsxCell>& row)
{
    QStringList out;
    for (const XlsxCell& c : row)
        out << (c.number ? QString::number(c.value.toDouble(), 'f', 2) : c.text());
    return out;
}

// The totals as the frame shows them for a block, its captions' amounts.
QStringList frameTotals(const TestDb& db, const QString& block)
{
    // The connection is a local that outlives the loop, since the totals are read through its
    // database.
    store::Connection conn(db.path());
    conn.open(nullptr);
    QStringList out;
    // A caption such as "Semasa : RM 1,019.38" is cut after its first "RM " and loses its comma,
    // giving "1019.38", the form in which texts() prints a number.
    for (const QString& caption :
         reports::totalCaptions(*reports::blockTotals(conn.database(), block, nullptr)))
        out << caption.section(u"RM "_s, 1).remove(u','); // as a number prints, to compare
    return out;
}

} // namespace

// Each test has a window and a temporary folder of its own. The answers to the dialogs are queued
// before "Command6" is clicked, because the whole export, with its questions, runs within that
// click.
class TestForm2Export : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workbookOfTheSelection()
    {
        Form2Window w;
        // The names and blocks carry an accent, quotes, a comma, a line break and an empty block,
        // which must all come back unchanged. PASAR BESAR comes first and third, so its totals
        // must be gathered from rows that are not neighbours.
        add(w.db, u"PASAR BESAR"_s, u"José D'Cruz"_s, u"10.5"_s, u"1,000.00"_s);
        add(w.db, u"Tamu, Lama"_s, u"Tan \"Ah\" Kow"_s, u"2"_s, u"RM5"_s);
        add(w.db, u"PASAR BESAR"_s, u"Siti\nAli"_s, u"-20.00"_s, u"0"_s);
        add(w.db, QString(), u"Tiada Gerai"_s, u"3"_s, u"3"_s);
        QVERIFY(w.open());
        w.text1()->setText(u"Laporan Disember"_s);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"laporan.xlsx"_s);
        w.dialogs.file(file);
        w.click(u"Command6"_s);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(w.dialogs.shown[0].title, u"Eksport Laporan"_s);
        QCOMPARE(w.dialogs.shown[0].text, u"Buku Kerja Excel (*.xlsx);;Fail CSV (*.csv)"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
        QVERIFY(w.dialogs.last().text.endsWith(file));

        QString error;
        const auto book = readXlsx(file, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->size(), 2);
        const XlsxSheet& laporan = (*book)[0];
        QCOMPARE(laporan.name, u"Laporan"_s);
        QCOMPARE(laporan.rows[0][0].text(), u"Laporan Disember"_s); // the title as typed
        // The grid's headings and rows, as it shows them; its amounts as numbers.
        QStringList headings;
        for (int c = 0; c < w.grid()->columnCount(); ++c)
            headings << w.grid()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(texts(laporan.rows[1]), headings);
        QCOMPARE(laporan.rows.size(), 2 + w.grid()->rowCount());
        // Row 0 is the title and row 1 the headings, so grid row r is sheet row r + 2.
        for (int r = 0; r < w.grid()->rowCount(); ++r)
            for (int c = 0; c < w.grid()->columnCount(); ++c) {
                const QString shown = w.grid()->index(r, c).data().toString();
                const XlsxCell& cell = laporan.rows[r + 2].value(c);
                if (cell.number) {
                    QVERIFY(c >= 3);
                    QCOMPARE(cell.format, u"#,##0.00"_s);
                    QCOMPARE(cell.value.toDouble(), QString(shown).remove(u',').toDouble());
                } else {
                    QCOMPARE(cell.text(), shown);
                }
            }
        // Sheet row 3 is the second account and column 7 its payment. An amount that can't be read
        // as a number is exported as typed, and adds nothing to the totals: 1,000.00 + 0 + 3 gives
        // the 1003.00 expected below.
        QVERIFY(!laporan.rows[3][7].number); // "RM5" stays text
        QCOMPARE(laporan.rows[3][7].text(), u"RM5"_s);
        QVERIFY(laporan.rows[4][3].number);

        // One row per block in the order they first come, then the grand total; the amounts
        // those of the totals frame, and they add up to the grand total.
        const XlsxSheet& jumlah = (*book)[1];
        QCOMPARE(jumlah.name, u"Jumlah"_s);
        QCOMPARE(texts(jumlah.rows[1]),
                 (QStringList{u"Gerai"_s, u"Semasa"_s, u"Tunggak"_s, u"Lain-lain"_s,
                              u"Perlu Bayar"_s, u"Bayaran"_s}));
        // Two rows above the blocks, three blocks, the grand total. The account without a block
        // has a row of its own under an empty name.
        QCOMPARE(jumlah.rows.size(), 2 + 3 + 1);
        const QStringList names{u"PASAR BESAR"_s, u"Tamu, Lama"_s, QString()};
        for (int b = 0; b < 3; ++b) {
            QStringList row = texts(jumlah.rows[2 + b]);
            QCOMPARE(row.takeFirst(), names[b]);
            QCOMPARE(row, frameTotals(w.db, names[b]));
        }
        // Semasa is 10.5 - 20 for PASAR BESAR, 2 for the second block and 3 for the empty one:
        // -9.50 + 2.00 + 3.00 = -4.50.
        QCOMPARE(texts(jumlah.rows[5]), (QStringList{u"Jumlah Keseluruhan"_s, u"-4.50"_s, u"4.00"_s,
                                                     u"2.00"_s, u"4938.00"_s, u"1003.00"_s}));
        for (int c = 1; c <= 5; ++c) {
            double sum = 0;
            for (int b = 0; b < 3; ++b) {
                QVERIFY(jumlah.rows[2 + b][c].number);
                sum += jumlah.rows[2 + b][c].value.toDouble();
            }
            // The amounts are all multiples of 0.5, which a double holds exactly, so adding them
            // brings no rounding error.
            QCOMPARE(sum, jumlah.rows[5][c].value.toDouble());
        }
    }

    // CSV: the selection under the name chosen, the totals beside it.
    void csvFiles()
    {
        Form2Window w;
        add(w.db, u"A"_s, u"Ali"_s, u"1"_s, u"2"_s);
        QVERIFY(w.open());
        QTemporaryDir dir;
        w.dialogs.file(dir.filePath(u"laporan.csv"_s));
        w.click(u"Command6"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
        // The folder is listed by name, where "-" sorts before ".", so the totals come first.
        // Listing everything also shows that no third file was left.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files),
                 (QStringList{u"laporan-Jumlah.csv"_s, u"laporan.csv"_s}));
        QFile selection(dir.filePath(u"laporan.csv"_s)),
            totals(dir.filePath(u"laporan-Jumlah.csv"_s));
        QVERIFY(selection.open(QIODevice::ReadOnly) && totals.open(QIODevice::ReadOnly));
        // The selection is written as the grid shows it, hence 1 and 0.5 beside 2.00, while the
        // totals below have two decimals throughout. Both begin with the UTF-8 byte order mark,
        // end their lines with CR LF and quote an amount that contains a comma; neither has a
        // title line.
        QCOMPARE(selection.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "Nama,No Gerai,Nama Gerai,Semasa,Tunggakan,Lain-lain,"
                            "Perlu Bayar,Bayaran\r\nAli,Al,A,1,1,0.5,\"1,234.50\",2.00\r\n"));
        QCOMPARE(totals.readAll(),
                 QByteArray("\xEF\xBB\xBF"
                            "Gerai,Semasa,Tunggak,Lain-lain,Perlu Bayar,Bayaran\r\n"
                            "A,1.00,1.00,0.50,\"1,234.50\",2.00\r\n"
                            "Jumlah Keseluruhan,1.00,1.00,0.50,\"1,234.50\",2.00\r\n"));
        QVERIFY(w.dialogs.last().text.contains(dir.filePath(u"laporan-Jumlah.csv"_s)));
    }

    // The file of the totals beside the one chosen is named before anything is written over it:
    // "Tidak" writes neither file.
    void csvTotalsFileThereIsNamedFirst_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::newRow("Tidak") << false;
        QTest::newRow("Ya") << true;
    }
    void csvTotalsFileThereIsNamedFirst()
    {
        QFETCH(bool, replace);
        Form2Window w;
        add(w.db, u"A"_s, u"Ali"_s, u"1"_s, u"2"_s);
        QVERIFY(w.open());
        QTemporaryDir dir;
        const QString totals = dir.filePath(u"laporan-Jumlah.csv"_s);
        {
            // The block closes the file, so "lama" is on disk before the export looks for it.
            QFile old(totals);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lama");
        }
        w.dialogs.file(dir.filePath(u"laporan.csv"_s));
        if (replace)
            w.dialogs.yes();
        else
            w.dialogs.no();
        w.click(u"Command6"_s);
        // shown[0] is the file chooser, so the question about the totals comes directly after it.
        QCOMPARE(w.dialogs.shown[1].kind, ScriptedDialogs::Kind::Question);
        QCOMPARE(w.dialogs.shown[1].text, u"Fail \"%1\" sudah wujud. Gantikan fail itu?"_s.arg(
                                              QDir::toNativeSeparators(totals)));
        QCOMPARE(w.dialogs.shown[1].defaultButton, 1); // "Tidak"
        QFile f(totals);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // With "Tidak" the old totals keep their content and laporan.csv is not created either;
        // with "Ya" the old content is gone and both files exist.
        QCOMPARE(f.readAll() == "lama", !replace);
        QCOMPARE(QFileInfo::exists(dir.filePath(u"laporan.csv"_s)), replace);
    }

    void cancelledOrRefused()
    {
        Form2Window w;
        add(w.db, u"A"_s, u"Ali"_s, u"1"_s, u"2"_s);
        QVERIFY(w.open());
        // No answer is queued, which the scripted dialogs take as a cancelled chooser.
        w.click(u"Command6"_s); // cancelled: nothing more is said
        QCOMPARE(w.dialogs.shown.size(), 1);
        QTemporaryDir dir;
        w.dialogs.clear();
        // The folder "tiada" does not exist inside the temporary one, so the file can't be created
        // there.
        w.dialogs.file(dir.filePath(u"tiada/laporan.xlsx"_s));
        w.click(u"Command6"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY2(w.dialogs.last().text.contains(u"tidak wujud"_s),
                 qPrintable(w.dialogs.last().text));
        // Hidden files and folders are listed too, so a leftover temporary file or a newly made
        // "tiada" would fail the test.
        QVERIFY(QDir(dir.path())
                    .entryList(QDir::Files | QDir::Hidden | QDir::AllDirs | QDir::NoDotAndDotDot)
                    .isEmpty());
    }
};

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after it.
QTEST_MAIN(TestForm2Export)
#include "test_form2_export.moc"
