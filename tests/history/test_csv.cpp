// The CSV exporter (read back, quoting, the byte-order mark, a write that fails leaving nothing
// under the chosen name) and "Eksport CSV" of the statement window.
#include "export/table.h"
#include "history.h"
#include "support/faults.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using exporting::Cell;
using JKind = store::journal::Kind;

namespace {

// U+FEFF in UTF-8. The tests below compare whole files with it in front, so a missing or doubled
// mark fails them.
const QByteArray kBom = "\xEF\xBB\xBF";

// Reads CSV as RFC 4180 writes it: quoted fields may hold commas, quotes (doubled) and line
// breaks; lines end with CR LF.
QList<QStringList> parse(const QByteArray& bytes)
{
    // The mark is optional here, so parse() does not notice when it is missing; callers check for
    // it themselves with startsWith(kBom).
    const QString text = QString::fromUtf8(bytes.startsWith(kBom) ? bytes.mid(3) : bytes);
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            // The doubled quote has to be tested before the single one, or its first half would
            // close the field. Both characters are used up and one quote is kept.
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"')
                field += c, ++i;
            else if (c == u'"')
                quoted = false;
            else
                field += c;
        } else if (c == u'"') {
            // The opening quote adds nothing to the field. A name of two quotes is written as six:
            // the first opens, the next two pairs give one quote each, and the last closes.
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') {
            // Only the pair CR LF outside quotes ends a row. A lone CR or LF falls through to the
            // field's text, so a name with an unquoted line feed would still read back the same;
            // quotesOnlyWhereNeeded() compares the bytes to catch that.
            row << field;
            rows << row;
            row.clear();
            field.clear();
            ++i;
        } else {
            field += c;
        }
    }
    // Keeps a last row that has no line end. After a closing CR LF both are empty, so no extra row
    // is added.
    if (!field.isEmpty() || !row.isEmpty())
        rows << (row << field);
    return rows;
}

// A file that cannot be opened gives the same empty bytes as an empty file, so compare the result
// with content that is not empty.
QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each name tries one way a field can break the format: commas, quotes, a lone line feed, a CR LF
// inside the text, nothing but quotes, no text at all, and a mix.
const QStringList kNames{u"Ali"_s,
                         u"José D'Cruz"_s,
                         u"Tan, Ah Kow"_s,
                         u"Ali \"Pak\" Abu"_s,
                         u"Siti\nbinti Ali"_s,
                         u"Mei\r\nLing"_s,
                         u"\"\""_s,
                         u""_s,
                         u"Ahmad, \"Mat\"\nKedai 'Maju'"_s};

// The amounts alternate by row: even rows hold -20.00, which needs no quotes, and odd rows
// 1,250.00, which does. readsBack() repeats the same i % 2 rule, so change both together.
exporting::Table names()
{
    exporting::Table t{u"Senarai"_s, {u"Nama"_s, u"Baki"_s}, {}};
    for (qsizetype i = 0; i < kNames.size(); ++i)
        t.rows << exporting::Row{Cell::of(kNames[i]),
                                 Cell::money(i % 2 ? u"1,250.00"_s : u"-20.00"_s)};
    return t;
}

// Hidden files are listed too, so that a temporary file left under a dotted name is seen.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test makes its own folder, database or fault, so none depends on
// another having run.
class TestCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsBack()
    {
        const exporting::Table t = names();
        const QByteArray bytes = exporting::csv(t);
        QVERIFY(bytes.startsWith(kBom));
        const QList<QStringList> rows = parse(bytes);
        // One row more than the names, for the headings. The CR LF inside "Mei\r\nLing" would
        // raise the count if it were not quoted, and a wrong count ends the test before the loop
        // indexes past the rows.
        QCOMPARE(rows.size(), kNames.size() + 1);
        QCOMPARE(rows[0], (QStringList{u"Nama"_s, u"Baki"_s}));
        for (qsizetype i = 0; i < kNames.size(); ++i)
            QCOMPARE(rows[i + 1], (QStringList{kNames[i], i % 2 ? u"1,250.00"_s : u"-20.00"_s}));
    }

    // Only a field that holds a comma, a quote or a line break is quoted; letters are UTF-8.
    void quotesOnlyWhereNeeded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("plain") << u"Ali bin Abu"_s << QByteArray("Ali bin Abu");
        QTest::newRow("apostrophe") << u"D'Cruz"_s << QByteArray("D'Cruz");
        QTest::newRow("accent") << u"José"_s << QByteArray("Jos\xC3\xA9");
        QTest::newRow("comma") << u"Tan, Ah Kow"_s << QByteArray("\"Tan, Ah Kow\"");
        QTest::newRow("quote") << u"Ali \"Pak\""_s << QByteArray("\"Ali \"\"Pak\"\"\"");
        QTest::newRow("line feed") << u"a\nb"_s << QByteArray("\"a\nb\"");
        QTest::newRow("carriage return") << u"a\rb"_s << QByteArray("\"a\rb\"");
        QTest::newRow("amount") << u"1,250.00"_s << QByteArray("\"1,250.00\"");
        // An empty text is written as nothing at all, not as a pair of quotes.
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void quotesOnlyWhereNeeded()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        // The second column puts a comma after the field under test, so even the empty text has a
        // definite place in the line: ",x".
        const exporting::Table t{u"T"_s, {u"A"_s, u"B"_s}, {{Cell::of(text), Cell::of(u"x"_s)}}};
        QCOMPARE(exporting::csv(t), kBom + "A,B\r\n" + written + ",x\r\n");
    }

    void writesTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"senarai.csv"_s);
        QString error;
        QVERIFY(exporting::writeCsv(names(), path, &error));
        QCOMPARE(read(path), exporting::csv(names()));
        QCOMPARE(filesIn(dir.path()), QStringList{u"senarai.csv"_s});
        // Written again over the old file.
        const exporting::Table one{u"T"_s, {u"A"_s}, {{Cell::of(u"b"_s)}}};
        QVERIFY(exporting::writeCsv(one, path, &error));
        // The second table is far shorter than the first, so any bytes left over from the old file
        // would show here.
        QCOMPARE(read(path), kBom + "A\r\nb\r\n");
    }

    // A folder that does not take the file: the reason, and nothing under the chosen name (a
    // file already there stays as it was), no temporary file left beside it.
    void failedWritesLeaveNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("existing");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only folder")
            << u"read-only"_s << false << u"tidak membenarkan fail ditulis"_s;
        QTest::newRow("read-only folder, old file")
            << u"read-only"_s << true << u"tidak membenarkan fail ditulis"_s;
        QTest::newRow("disk full") << u"full"_s << false << u"ruang cakera"_s;
        QTest::newRow("disk full, old file") << u"full"_s << true << u"ruang cakera"_s;
    }
    void failedWritesLeaveNothing()
    {
        QFETCH(QString, fault);
        QFETCH(bool, existing);
        QFETCH(QString, reason);
        Faults f;
        // Where the faults cannot be set up the test is skipped, not failed.
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        // The test places and inspects the file through folder(), while the exporter is given the
        // path through view(); the error must name the latter.
        const QString written = f.folder() + u"/penyata.csv"_s,
                      chosen = f.view() + u"/penyata.csv"_s;
        // The old file must be in place before the fault is switched on, since the folder is then
        // meant to refuse writes.
        if (existing) {
            QFile old(written);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lama\r\n");
        }
        QVERIFY(fault == u"full" ? f.fill() : f.readOnly());
        // Grows the table from 9 rows to 2009, so that the failure does not rest on a few short
        // lines. The remainder keeps the index within the first nine rows while the list grows.
        exporting::Table big = names();
        for (int i = 0; i < 2000; ++i)
            big.rows << big.rows[i % kNames.size()];
        QString error;
        QVERIFY(!exporting::writeCsv(big, chosen, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.startsWith(u"Senarai tidak dapat disimpan ke \"%1\"."_s.arg(chosen)),
                 qPrintable(error));
        // The .fill entry is set aside, so anything else beyond the old file counts as left behind
        // by the failed write.
        QStringList left = filesIn(f.folder());
        left.removeAll(u".fill"_s);
        QCOMPARE(left, existing ? QStringList{u"penyata.csv"_s} : QStringList{});
        if (existing)
            QCOMPARE(read(written), QByteArray("lama\r\n"));
    }

    void noSuchFolder()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!exporting::writeCsv(names(), dir.filePath(u"tiada/penyata.csv"_s), &error));
        QVERIFY2(error.contains(u"tidak wujud"_s), qPrintable(error));
        // Here the path itself is an existing folder, which has a reason of its own, apart from
        // that of a missing parent folder.
        QVERIFY(!exporting::writeCsv(names(), dir.path(), &error));
        QVERIFY2(error.contains(u"ialah sebuah folder"_s), qPrintable(error));
        QVERIFY(filesIn(dir.path()).isEmpty());
    }

    // "Eksport CSV" writes the list as the window shows it, with the range chosen.
    void exportOfTheWindow()
    {
        // Must exist before the first storeAs(): the three entries below then fall on 1, 2 and 3
        // December 2026 at 09:30.
        JournalClock clock;
        Window win;
        win.db.addAccount({{u"Nama"_s, u"José D'Cruz"_s},
                           {u"No"_s, u"12/A"_s},
                           {u"Gerai"_s, u"PASAR, BESAR"_s},
                           {u"Jumlah_perlu_bayar"_s, u"1000"_s}});
        const qint64 key = keyOf(win.db);
        // The balances follow from one another: 1000 + 712.5 = 1712.5, less 12 is 1700.5, less
        // 2000 is -299.5.
        QVERIFY(storeAs(win.db.path(), key, JKind::BacaanBaru,
                        {{u"Bacaan_semasa"_s, u"1200"_s},
                         {u"kegunaan"_s, u"1250"_s},
                         {u"Bil_semasa"_s, u"712.5"_s},
                         {u"Jumlah_perlu_bayar"_s, u"1712.5"_s}}));
        QVERIFY(storeAs(win.db.path(), key, JKind::Bayaran,
                        {{u"BTRM"_s, u"12"_s}, {u"Jumlah_perlu_bayar"_s, u"1700.5"_s}}));
        QVERIFY(storeAs(win.db.path(), key, JKind::Bayaran,
                        {{u"BTRM"_s, u"2000"_s}, {u"Jumlah_perlu_bayar"_s, u"-299.5"_s}}));
        QVERIFY(win.open(key));
        // Starting on 2 December drops the reading of the 1st and leaves the two payments, so the
        // export is seen to follow the range.
        win.dari()->setDate(QDate(2026, 12, 2));
        QCOMPARE(rowsOf(win.grid()).size(), 2);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"keluar.csv"_s);
        // The dialog's answer is set before the click, because click() runs the whole export
        // before it returns.
        win.d.file(path);
        win.click(u"Command2"_s);
        QCOMPARE(win.d.shown[0].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(win.d.shown[0].title, u"Eksport CSV"_s);
        QCOMPARE(win.d.shown[0].text, u"Fail CSV (*.csv)"_s);
        // The comma of "PASAR, BESAR" and the slash of "12/A" each become a hyphen in the
        // suggested name; the space stays.
        QCOMPARE(win.d.shown[0].suggested, u"sejarah-PASAR- BESAR-12-A.csv"_s);
        QCOMPARE(win.d.last().title, u"Mesej"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Information);
        QVERIFY(win.d.last().text.endsWith(path));
        const QByteArray bytes = read(path);
        QVERIFY(bytes.startsWith(kBom));
        QList<QStringList> rows = parse(bytes);
        QCOMPARE(rows.takeFirst(), headingsOf(win.grid()));
        QCOMPARE(rows, rowsOf(win.grid()));
        // The same rows against fixed texts, since a mistake shared by the grid and the export
        // would pass the comparison above.
        QCOMPARE(
            rows,
            (QList<QStringList>{
                {u"02/12/2026 09:30"_s, {}, u"Bayaran"_s, {}, {}, {}, u"12.00"_s, u"1,700.50"_s},
                {u"03/12/2026 09:30"_s,
                 {},
                 u"Bayaran"_s,
                 {},
                 {},
                 {},
                 u"2,000.00"_s,
                 u"-299.50"_s}}));

        // Cancelled: nothing is written or said.
        win.d.clear();
        // With no file answer set after clear(), the save dialog is the only one shown; a message
        // after it would make the count 2.
        win.click(u"Command2"_s);
        QCOMPARE(win.d.shown.size(), 1);
        QCOMPARE(filesIn(dir.path()), QStringList{u"keluar.csv"_s});

        // A folder that cannot be written: the reason, and no file.
        win.d.clear();
        win.d.file(dir.filePath(u"tiada/keluar.csv"_s));
        win.click(u"Command2"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Critical);
        QVERIFY2(win.d.last().text.startsWith(u"Sejarah Akaun tidak dapat disimpan"_s),
                 qPrintable(win.d.last().text));
        QVERIFY(win.d.last().text.contains(u"tidak wujud"_s));
        QVERIFY(!QFile::exists(dir.filePath(u"tiada/keluar.csv"_s)));
    }

    // "Eksport Excel" writes the same list as a workbook: the amounts numbers, the texts exact.
    void excelOfTheWindow()
    {
        JournalClock clock;
        Window win;
        win.db.addAccount({{u"Nama"_s, u"José D'Cruz"_s},
                           {u"No"_s, u"12/A"_s},
                           {u"Gerai"_s, u"PASAR"_s},
                           {u"Jumlah_perlu_bayar"_s, u"1000"_s}});
        const qint64 key = keyOf(win.db);
        QVERIFY(storeAs(win.db.path(), key, JKind::Bayaran,
                        {{u"BTRM"_s, u"2000"_s}, {u"Jumlah_perlu_bayar"_s, u"-1000"_s}}));
        QVERIFY(win.open(key));
        QTemporaryDir dir;
        const QString path = dir.filePath(u"sejarah.xlsx"_s);
        win.d.file(path);
        win.click(u"Command6"_s);
        QCOMPARE(win.d.shown[0].title, u"Eksport Excel"_s);
        QCOMPARE(win.d.shown[0].text, u"Buku Kerja Excel (*.xlsx)"_s);
        QCOMPARE(win.d.shown[0].suggested, u"sejarah-PASAR-12-A.xlsx"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Information);
        QVERIFY(win.d.last().text.endsWith(path));
        QString error;
        const auto book = readXlsx(path, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->size(), 1);
        const XlsxSheet& sheet = book->first();
        QCOMPARE(sheet.name, u"Sejarah"_s);
        QCOMPARE(sheet.rows[0][0].text(), u"Sejarah Akaun"_s);
        const QList<QStringList> grid = rowsOf(win.grid());
        // Two rows stand above the data, the first holding the title, so grid row r is sheet row r
        // + 2.
        QCOMPARE(sheet.rows.size(), 2 + grid.size());
        for (qsizetype r = 0; r < grid.size(); ++r)
            for (qsizetype c = 0; c < grid[r].size(); ++c) {
                // value(c) gives a default cell where the sheet's row is shorter than the grid's,
                // instead of indexing past its end.
                const XlsxCell& cell = sheet.rows[r + 2].value(c);
                // A number is compared by value with the grid's commas removed: 2,000.00 becomes
                // 2000. Either kind of cell passes this loop, so the check after it makes sure
                // that the payment really is a number.
                if (cell.number)
                    QCOMPARE(cell.value.toDouble(), QString(grid[r][c]).remove(u',').toDouble());
                else
                    QCOMPARE(cell.text(), grid[r][c]);
            }
        QVERIFY(sheet.rows.last()[6].number); // Bayaran 2,000.00
        QCOMPARE(sheet.rows.last()[7].value.toDouble(), -1000.0);

        win.d.clear();
        win.d.file(dir.filePath(u"tiada/sejarah.xlsx"_s));
        win.click(u"Command6"_s);
        QCOMPARE(win.d.last().icon, ui::Icon::Critical);
        QVERIFY(win.d.last().text.contains(u"tidak wujud"_s));
    }
};

// The tests open real windows, so they need the application object that this main creates.
QTEST_MAIN(TestCsv)
#include "test_csv.moc"
