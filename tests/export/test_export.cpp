// The exporter as a workbook, read back with openpyxl: amounts that are numbers are numbers
// shown "#,##0.00", every other text exactly as it was; the title first, columns wide enough,
// one sheet per table. The tables as CSV files, read back; a write that fails leaves nothing.
#include "export/table.h"
#include "support/faults.h"
#include "support/xlsx_reader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using exporting::Cell;

namespace {

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

QByteArray read(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

exporting::Table one(const Cell& cell)
{
    return {u"Senarai Gerai"_s, {u"Nama"_s, u"Baki"_s}, {{Cell::of(u"x"_s), cell}}, u"Senarai"_s};
}

std::optional<QList<XlsxSheet>> written(const QList<exporting::Table>& tables, QString* error)
{
    static QTemporaryDir dir;
    static int n = 0;
    const QString path = dir.filePath(u"buku-%1.xlsx"_s.arg(++n));
    if (!exporting::writeXlsx(tables, path, error))
        return std::nullopt;
    return readXlsx(path, error);
}

} // namespace

Q_DECLARE_METATYPE(Cell)

class TestExport : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One cell on the third row, after the title and the headings: a number or a text.
    void cellsReadBack_data()
    {
        QTest::addColumn<Cell>("cell");
        QTest::addColumn<bool>("number");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("grouped amount") << Cell::money(u"1,234.50"_s) << true << QVariant(1234.5);
        QTest::newRow("negative amount") << Cell::money(u"-20.00"_s) << true << QVariant(-20.0);
        QTest::newRow("zero") << Cell::money(u"0"_s) << true << QVariant(0.0);
        QTest::newRow("amount as typed") << Cell::money(u" 7.5 "_s) << true << QVariant(7.5);
        QTest::newRow("millions") << Cell::money(u"1,234,567.89"_s) << true << QVariant(1234567.89);
        QTest::newRow("an amount that is no number") << Cell::money(u"RM5"_s) << false << QVariant(u"RM5"_s);
        QTest::newRow("a sum too large, shown as -") << Cell::money(u"-"_s) << false << QVariant(u"-"_s);
        QTest::newRow("bad grouping") << Cell::money(u"1,23"_s) << false << QVariant(u"1,23"_s);
        QTest::newRow("a number in a text column") << Cell::of(u"0012"_s) << false << QVariant(u"0012"_s);
        QTest::newRow("apostrophe") << Cell::of(u"Nur'Aini D'Cruz"_s) << false << QVariant(u"Nur'Aini D'Cruz"_s);
        QTest::newRow("comma") << Cell::of(u"Tan, Ah Kow"_s) << false << QVariant(u"Tan, Ah Kow"_s);
        QTest::newRow("quotes") << Cell::of(u"Ali \"Pak\" Abu"_s) << false << QVariant(u"Ali \"Pak\" Abu"_s);
        QTest::newRow("line feed") << Cell::of(u"Siti\nbinti Ali"_s) << false << QVariant(u"Siti\nbinti Ali"_s);
        QTest::newRow("carriage return") << Cell::of(u"Mei\r\nLing"_s) << false << QVariant(u"Mei\r\nLing"_s);
        QTest::newRow("accent") << Cell::of(u"José"_s) << false << QVariant(u"José"_s);
        QTest::newRow("markup") << Cell::of(u"<b>&amp;</b>"_s) << false << QVariant(u"<b>&amp;</b>"_s);
        QTest::newRow("a formula stays text") << Cell::of(u"=SUM(A1:A2)"_s) << false << QVariant(u"=SUM(A1:A2)"_s);
        QTest::newRow("blanks kept") << Cell::of(u"  dua  "_s) << false << QVariant(u"  dua  "_s);
    }
    void cellsReadBack()
    {
        QFETCH(Cell, cell);
        QFETCH(bool, number);
        QFETCH(QVariant, value);
        QString error;
        const auto book = written({one(cell)}, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->size(), 1);
        const XlsxSheet& s = book->first();
        QCOMPARE(s.rows.size(), 3);
        QCOMPARE(s.rows[0].value(0).text(), u"Senarai Gerai"_s);
        QCOMPARE(s.rows[1].value(0).text(), u"Nama"_s);
        QCOMPARE(s.rows[1].value(1).text(), u"Baki"_s);
        const XlsxCell& c = s.rows[2].value(1);
        QCOMPARE(c.number, number);
        if (number) {
            QCOMPARE(c.value.toDouble(), value.toDouble());
            QCOMPARE(c.format, u"#,##0.00"_s);
        } else {
            QCOMPARE(c.value.toString(), value.toString());
            QCOMPARE(c.format, u"General"_s);
        }
    }

    // The amounts of a column add up in the spreadsheet: they are the numbers shown.
    void amountsAddUp()
    {
        exporting::Table t{u"Jumlah"_s, {u"Gerai"_s, u"Semasa"_s}, {}, u"Jumlah"_s};
        const QStringList amounts{u"1,234.50"_s, u"-20.00"_s, u"0"_s, u"0.10"_s, u"0.20"_s};
        for (const QString& a : amounts)
            t.rows << exporting::Row{Cell::of(u"A"_s), Cell::money(a)};
        t.rows << exporting::Row{Cell::of(u"B"_s), Cell::money(QString())};
        QString error;
        const auto book = written({t}, &error);
        QVERIFY2(book, qPrintable(error));
        double sum = 0;
        for (qsizetype r = 2; r < 2 + amounts.size(); ++r) {
            QVERIFY(book->first().rows[r][1].number);
            sum += book->first().rows[r][1].value.toDouble();
        }
        QCOMPARE(sum, 1234.5 - 20 + 0.1 + 0.2);
        QVERIFY(!book->first().rows.last()[1].value.isValid()); // an empty amount is an empty cell
    }

    // Each column at least as wide as its longest text (in characters; an amount as shown),
    // the title apart, which may run over the empty cells beside it.
    void columnsAreWideEnough()
    {
        const QString longName = u"Siti Nur'Aini binti Hassan al-Tembulori"_s;
        exporting::Table t{u"Laporan Bil Air Gerai Majlis Daerah Tembulor Bulan Disember"_s,
                           {u"Nama"_s, u"No"_s, u"Tuntutan Keseluruhan"_s},
                           {{Cell::of(longName), Cell::of(u"7"_s), Cell::money(u"1234567.5"_s)},
                            {Cell::of(u"Ali\nbin Abu bin Bakar"_s), Cell::of(u"12/A"_s), Cell::money(u"-1"_s)}},
                           u"Laporan"_s};
        QString error;
        const auto book = written({t}, &error);
        QVERIFY2(book, qPrintable(error));
        const auto& widths = book->first().widths;
        QVERIFY(widths.value(0) >= longName.size());
        QVERIFY(widths.value(0) < t.title.size()); // the title does not widen the first column
        QVERIFY(widths.value(1) >= u"12/A"_s.size());
        QVERIFY(widths.value(2) >= u"Tuntutan Keseluruhan"_s.size());
        // The amount as shown, "1,234,567.50", needs more than the text typed.
        exporting::Table amounts{u"T"_s, {u"A"_s}, {{Cell::money(u"1234567891.5"_s)}}, u"S"_s};
        const auto second = written({amounts}, &error);
        QVERIFY2(second, qPrintable(error));
        QVERIFY(second->first().widths.value(0) >= u"1,234,567,891.50"_s.size());
    }

    // A sheet per table in order, named as asked, or "Helaian N" when the name cannot be a
    // sheet's (characters a sheet name refuses, one used already).
    void sheetsInOrder()
    {
        QList<exporting::Table> tables;
        for (const QString& name : {u"Laporan"_s, u"Jumlah"_s, u"Jumlah"_s, u"A/B"_s, QString()})
            tables << exporting::Table{u"Tajuk "_s + name, {u"H"_s}, {{Cell::of(name)}}, name};
        QString error;
        const auto book = written(tables, &error);
        QVERIFY2(book, qPrintable(error));
        QStringList names;
        for (const XlsxSheet& s : *book)
            names << s.name;
        QCOMPARE(names, (QStringList{u"Laporan"_s, u"Jumlah"_s, u"Helaian 3"_s, u"A-B"_s, u"Helaian 5"_s}));
        QCOMPARE(book->value(1).rows[0][0].text(), u"Tajuk Jumlah"_s);
    }

    // CSV: one file per table, the first under the name chosen, the others beside it; each
    // reads back as csv() writes it.
    void csvFilesBeside()
    {
        QTemporaryDir dir;
        const QList<exporting::Table> tables{one(Cell::money(u"1,234.50"_s)),
                                             {u"Jumlah"_s, {u"Gerai"_s}, {{Cell::of(u"Pasar, Besar"_s)}}, u"Jumlah"_s}};
        QStringList files;
        QString error;
        QVERIFY2(exporting::writeTables(tables, dir.filePath(u"laporan.csv"_s), &files, &error), qPrintable(error));
        QCOMPARE(files, (QStringList{dir.filePath(u"laporan.csv"_s), dir.filePath(u"laporan-Jumlah.csv"_s)}));
        QCOMPARE(read(files[0]), exporting::csv(tables[0]));
        QCOMPARE(read(files[1]), QByteArray("\xEF\xBB\xBF" "Gerai\r\n\"Pasar, Besar\"\r\n"));
        QCOMPARE(filesIn(dir.path()), (QStringList{u"laporan-Jumlah.csv"_s, u"laporan.csv"_s}));
        for (const QString& f : files) // the holders' names and amounts: their owner's alone
            QCOMPARE(QFileInfo(f).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
                     QFile::ReadOwner | QFile::WriteOwner);

        // The suffix decides: a workbook; anything else is refused and writes nothing.
        QVERIFY2(exporting::writeTables(tables, dir.filePath(u"buku.XLSX"_s), &files, &error), qPrintable(error));
        QCOMPARE(files, QStringList{dir.filePath(u"buku.XLSX"_s)});
        QVERIFY(read(files[0]).startsWith("PK"));
        QVERIFY(!exporting::writeTables(tables, dir.filePath(u"laporan.txt"_s), &files, &error));
        QVERIFY2(error.contains(u".xlsx atau .csv"_s), qPrintable(error));
        QVERIFY(files.isEmpty());
        QCOMPARE(filesIn(dir.path()).size(), 3);
    }

    // A stall holder's name a spreadsheet would run as a formula is written as text; amounts,
    // negative ones too, stay numbers.
    void csvTextsNeverRunAsFormulas_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("written");
        QTest::newRow("equals") << u"=HYPERLINK(\"http://x\")"_s << QByteArray("\"'=HYPERLINK(\"\"http://x\"\")\"");
        QTest::newRow("plus") << u"+60123"_s << QByteArray("'+60123");
        QTest::newRow("minus") << u"-2+3"_s << QByteArray("'-2+3");
        QTest::newRow("at") << u"@SUM(A1)"_s << QByteArray("'@SUM(A1)");
        QTest::newRow("tab") << u"\tx"_s << QByteArray("'\tx");
        QTest::newRow("carriage return") << u"\rx"_s << QByteArray("\"'\rx\"");
        QTest::newRow("a plain name") << u"Ali = Abu"_s << QByteArray("Ali = Abu");
        QTest::newRow("empty") << u""_s << QByteArray("");
    }
    void csvTextsNeverRunAsFormulas()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, written);
        const exporting::Table t{u"T"_s, {u"Nama"_s, u"Baki"_s}, {{Cell::of(text), Cell::money(u"-45.00"_s)}}};
        QCOMPARE(exporting::csv(t), QByteArray("\xEF\xBB\xBF" "Nama,Baki\r\n") + written + ",-45.00\r\n");
    }

    // A folder that does not take the files: the reason, and nothing under the names chosen (a
    // file already there stays as it was), no temporary file beside them.
    void failedWritesLeaveNothing_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("reason");
        QTest::newRow("workbook, read-only folder") << u"read-only"_s << u"laporan.xlsx"_s << u"tidak membenarkan"_s;
        QTest::newRow("workbook, disk full") << u"full"_s << u"laporan.xlsx"_s << u"ruang cakera"_s;
        QTest::newRow("CSV files, read-only folder") << u"read-only"_s << u"laporan.csv"_s << u"tidak membenarkan"_s;
        QTest::newRow("CSV files, disk full") << u"full"_s << u"laporan.csv"_s << u"ruang cakera"_s;
    }
    void failedWritesLeaveNothing()
    {
        QFETCH(QString, fault);
        QFETCH(QString, file);
        QFETCH(QString, reason);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        {
            QFile old(f.folder() + u"/"_s + file);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lama");
        }
        QVERIFY(fault == u"full" ? f.fill() : f.readOnly());
        // Large enough not to fit in what is left of the disk.
        exporting::Table big{u"Laporan Besar"_s, {u"Nama"_s, u"Baki"_s}, {}, u"Laporan"_s};
        for (int i = 0; i < 60000; ++i)
            big.rows << exporting::Row{Cell::of(u"Nama %1 %2"_s.arg(i).arg(QString(40, QChar(u'a' + i % 26)))),
                                       Cell::money(QString::number(i * 7.5, 'f', 2))};
        QStringList files;
        QString error;
        QVERIFY(!exporting::writeTables({big, one(Cell::of(u"x"_s))}, f.view() + u"/"_s + file, &files, &error));
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(error.startsWith(u"Laporan Besar tidak dapat disimpan"_s), qPrintable(error));
        QVERIFY(files.isEmpty());
        QStringList left = filesIn(f.folder());
        left.removeAll(u".fill"_s);
        QCOMPARE(left, QStringList{file});
        QCOMPARE(read(f.folder() + u"/"_s + file), QByteArray("lama"));
    }
};

QTEST_MAIN(TestExport)
#include "test_export.moc"
