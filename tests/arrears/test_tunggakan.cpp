// The window "Umur Tunggakan": its grid and totals for a date, a block and a minimum, kept current;
// "Cetak" on A4 landscape; "Eksport" and "Eksport Senarai" through the one exporter; the notices'
// settings in the settings window.
#include "arrears/notices.h"
#include "settings/form4.h"
#include "store/journal/journal.h"
#include "support/xlsx_reader.h"
#include "window.h"

#include <QFile>
#include <QGroupBox>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using Kind = ScriptedDialogs::Kind;

namespace {

// Month comes before day, so d(3, 10) is 10 March 2026. An impossible date gives an invalid QDate
// and no error.
QDate d(int month, int day, int year = 2026)
{
    return QDate(year, month, day);
}

// Two blocks on 10 March: Ali owes 100.00 from 5 January and 40.00 from 20 February, Chong is 30.00
// in credit, Bala of Gerai Tamu owes 7.50 from 5 January.
struct TwoBlocks
{
    // The office starts on 5 January, the day the three opening totals are entered. Ages follow
    // from it: by 10 March these debts are 64 days old and stand under 61–90 hari.
    Office o{d(1, 5)};
    qint64 ali, bala, chong;
    TwoBlocks()
    {
        ali = o.open(u"Pasar Besar"_s, u"Ali"_s, u"1"_s, u"100.00"_s);
        // Bala is opened between the two accounts of Pasar Besar on purpose. The rows expected
        // below run Ali, Chong, Bala, so a grid that merely followed the order of entry would
        // fail.
        bala = o.open(u"Gerai Tamu"_s, u"Bala"_s, u"1"_s, u"7.50"_s);
        chong = o.open(u"Pasar Besar"_s, u"Chong"_s, u"2"_s, u"-30.00"_s);
        // The day has to move before the bill is stored, since the bill takes its date from it.
        // Billed on 20 February, the 40.00 is 18 days old on 10 March and falls under 0–30 hari.
        o.on(d(2, 20));
        o.bill(ali, u"40"_s);
        o.on(d(3, 10));
    }
};

// Gives the lines of an exported file without their line ends. A file that can't be opened gives
// an empty list, so callers read the first lines with value(), which returns an empty string where
// there is none.
QStringList readCsv(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    // A byte order mark left in the text would become part of the first heading and spoil the
    // comparison with it.
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    // The line end after the last row would otherwise add an empty line, and the checks on size()
    // and last() would be off by one. Splitting on CRLF also means that a file with bare line
    // feeds comes back as a single line.
    return text.split(u"\r\n"_s, Qt::SkipEmptyParts);
}

} // namespace

class TestTunggakan : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theGridAndTheTotals()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        QCOMPARE(w.w->windowTitle(), u"Umur Tunggakan"_s);
        QCOMPARE(w.get<QDateEdit>(u"DTPicker1"_s)->date(), d(3, 10));
        auto* combo = w.get<QComboBox>(u"Combo1"_s);
        QCOMPARE(combo->currentText(), u"Semua"_s);
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        QCOMPARE(items, (QStringList{u"Semua"_s, u"Pasar Besar"_s, u"Gerai Tamu"_s}));
        const auto* grid = w.get<QTableView>(u"DataGrid1"_s);
        QStringList headings;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            headings << grid->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(headings, (QStringList{u"No"_s, u"Gerai"_s, u"Nama"_s, u"Jumlah"_s, u"0–30 hari"_s,
                                        u"31–60 hari"_s, u"61–90 hari"_s, u"91–120 hari"_s,
                                        u"Lebih 120 hari"_s, u"Notis Terakhir"_s}));
        // In kept order: Chong joined his block after Ali; his credit in Jumlah alone.
        QCOMPARE(
            w.rows(),
            (QList<QStringList>{
                {u"1"_s,
                 u"Pasar Besar"_s,
                 u"Ali"_s,
                 u"140.00"_s,
                 u"40.00"_s,
                 {},
                 u"100.00"_s,
                 {},
                 {},
                 {}},
                {u"2"_s, u"Pasar Besar"_s, u"Chong"_s, u"-30.00"_s, {}, {}, {}, {}, {}, {}},
                {u"1"_s, u"Gerai Tamu"_s, u"Bala"_s, u"7.50"_s, {}, {}, u"7.50"_s, {}, {}, {}}}));
        // Amounts stand to the right (an empty column too), texts to the left; a screen reader
        // is told what is shown.
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            for (int c = 0; c < grid->model()->columnCount(); ++c) {
                const QModelIndex cell = grid->model()->index(r, c);
                const bool amount = c >= 3 && c <= 8;
                QCOMPARE(cell.data(Qt::TextAlignmentRole).toInt(),
                         int(Qt::AlignVCenter | (amount ? Qt::AlignRight : Qt::AlignLeft)));
                QCOMPARE(cell.data(Qt::AccessibleTextRole).toString(), cell.data().toString());
            }
        QCOMPARE(w.rows(2), (QList<QStringList>{{u"Pasar Besar"_s, u"2"_s, u"110.00"_s, u"40.00"_s,
                                                 u"0.00"_s, u"100.00"_s, u"0.00"_s, u"0.00"_s},
                                                {u"Gerai Tamu"_s, u"1"_s, u"7.50"_s, u"0.00"_s,
                                                 u"0.00"_s, u"7.50"_s, u"0.00"_s, u"0.00"_s},
                                                {u"Semua"_s, u"3"_s, u"117.50"_s, u"40.00"_s,
                                                 u"0.00"_s, u"107.50"_s, u"0.00"_s, u"0.00"_s}}));
        QCOMPARE(w.get<QLabel>(u"Label5"_s)->text(), u"3 akaun"_s);

        // One block; then a minimum, which leaves out the credit and what is less.
        w.chooseBlock(u"Gerai Tamu"_s);
        QCOMPARE(w.rows().size(), 1);
        QCOMPARE(w.rows(2).size(), 2);
        w.chooseBlock(u"Semua"_s);
        w.typeMinimum(u"10"_s);
        QCOMPARE(w.get<QLineEdit>(u"Text1"_s)->text(), u"10.00"_s);
        QCOMPARE(w.rows().size(), 1);
        QCOMPARE(w.rows(2).last().value(2), u"140.00"_s);
        // A minimum that is no amount is refused and the one before stays.
        for (const QString& typed : {u"abc"_s, u"1.005"_s, u"-5"_s}) {
            w.d.clear();
            w.typeMinimum(typed);
            QCOMPARE(w.d.shown.size(), 1);
            QCOMPARE(w.d.shown[0].icon, ui::Icon::Exclamation);
            QCOMPARE(w.get<QLineEdit>(u"Text1"_s)->text(), u"10.00"_s);
            QCOMPARE(w.rows().size(), 1);
        }
        QVERIFY(w.d.shown[0].text.contains(u"Amaun minimum mesti nombor, 0 atau lebih."_s));

        // A date in the past: the ages as they then were.
        w.typeMinimum(u"0"_s);
        w.get<QDateEdit>(u"DTPicker1"_s)->setDate(d(2, 10));
        QCOMPARE(w.rows().value(0).mid(3, 6),
                 (QStringList{u"100.00"_s, {}, u"100.00"_s, {}, {}, {}}));
    }

    // What is stored meanwhile shows when the window is used again.
    void keptCurrent()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        QVERIFY(b.o.pay(b.ali, u"120"_s));
        w.click(u"Command1"_s); // "Cetak" reads again first
        // Payments settle the oldest debt first. Of the 120.00, 100.00 clears January and 20.00
        // goes to February's 40.00, leaving 20.00 under 0–30 hari.
        QCOMPARE(w.rows().value(0).mid(3, 3), (QStringList{u"20.00"_s, u"20.00"_s, {}}));
    }

    // A payment stored by another window shows on the return to this one.
    void readAgainOnReturn()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        // The window must be active before it can lose that state and regain it. Activation comes
        // from the window system with a delay, so each step waits for it.
        w.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.w));
        QCOMPARE(w.rows().value(0).value(3), u"140.00"_s);
        QVERIFY(b.o.pay(b.ali, u"100"_s));
        // A second window of the program takes the activation away. Without it the later
        // activateWindow() would change nothing, and there would be no return to test.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        w.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.w));
        // The comparison is retried while events are processed, as the new reading may come
        // slightly after the activation. The 100.00 paid clears January's debt exactly, leaving
        // the bill of 40.00.
        QTRY_COMPARE(w.rows().value(0).mid(3, 4), (QStringList{u"40.00"_s, u"40.00"_s, {}, {}}));
    }

    void cetak()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        w.click(u"Command1"_s);
        QCOMPARE(w.paper.jobs, QStringList{u"tunggakan"_s});
        const auto& doc = w.paper.documents.value(0);
        QCOMPARE(doc.orientations, QList<int>{2});
        const QStringList texts = w.printed();
        QVERIFY(texts.contains(u"UMUR TUNGGAKAN BIL AIR"_s));
        QVERIFY(texts.contains(u"Pada : 10/03/2026    Gerai : Semua"_s));
        QVERIFY(texts.contains(u"Ali"_s) && texts.contains(u"Chong"_s) &&
                texts.contains(u"Bala"_s));
        QVERIFY(texts.contains(u"Semua (3 akaun)"_s));
        // The page count is the last text drawn on the page.
        QCOMPARE(texts.last(), u"Muka surat 1 daripada 1"_s);
        QVERIFY(w.d.shown.isEmpty());
        // Nothing shown, nothing printed.
        w.typeMinimum(u"1000"_s);
        w.click(u"Command1"_s);
        QCOMPARE(w.paper.documents.size(), 1);
        QCOMPARE(w.d.last().text, u"Tiada maklumat dicetak"_s);
    }

    void eksportAWorkbook()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"umur.xlsx"_s);
        // The answer to the save dialog is laid ready before the click, because the click runs the
        // whole export, dialog included.
        w.d.file(file);
        w.click(u"Command2"_s);
        QCOMPARE(w.d.shown[0].kind, Kind::SaveFile);
        QCOMPARE(w.d.shown[0].suggested, u"umur-tunggakan-2026-03-10.xlsx"_s);
        QCOMPARE(w.d.last().icon, ui::Icon::Information);
        QString error;
        const auto sheets = readXlsx(file, &error);
        QVERIFY2(sheets, qPrintable(error));
        QCOMPARE(sheets->size(), 2);
        QCOMPARE((*sheets)[0].name, u"Umur Tunggakan"_s);
        QCOMPARE((*sheets)[1].name, u"Jumlah"_s);
        // Row 0 holds the title and row 1 the headings, so the accounts begin at row 2: Ali, then
        // Chong with his credit in row 3.
        const auto& rows = (*sheets)[0].rows;
        QCOMPARE(rows[0][0].text(), u"Umur Tunggakan pada 10/03/2026, Gerai: Semua"_s);
        QCOMPARE(rows[1][9].text(), u"Notis Terakhir"_s);
        QCOMPARE(rows[2][2].text(), u"Ali"_s);
        // Amounts must be stored as numbers and not as text, so that a spreadsheet can add them
        // up.
        QVERIFY(rows[2][3].number);
        QCOMPARE(rows[2][3].value.toDouble(), 140.0);
        QCOMPARE(rows[2][4].value.toDouble(), 40.0);
        QCOMPARE(rows[3][3].value.toDouble(), -30.0);
        const auto& totals = (*sheets)[1].rows;
        QCOMPARE(totals.last()[0].text(), u"Semua"_s);
        QCOMPARE(totals.last()[2].value.toDouble(), 117.5);
    }

    // As CSV: two files, the totals beside the accounts; one there already is named and asked
    // about.
    void eksportCsv()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"umur.csv"_s),
                      beside = dir.filePath(u"umur-Jumlah.csv"_s);
        QFile old(beside);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("lama");
        old.close();
        // Two answers in the order they are asked for: the file name, then no to replacing the
        // totals file that is already there.
        w.d.file(file).no();
        w.click(u"Command2"_s);
        QCOMPARE(w.d.shown.size(), 2);
        QVERIFY(w.d.shown[1].text.contains(u"umur-Jumlah.csv"_s));
        // A no stops the whole export. The accounts file, which was in nobody's way, isn't written
        // either, so the pair is never left half new.
        QVERIFY(!QFile::exists(file));
        w.d.clear();
        w.d.file(file).yes();
        w.click(u"Command2"_s);
        const QStringList accounts = readCsv(file), totals = readCsv(beside);
        QCOMPARE(
            accounts.value(0),
            u"No,Gerai,Nama,Jumlah,0–30 hari,31–60 hari,61–90 hari,91–120 hari,Lebih 120 hari,Notis Terakhir"_s);
        QCOMPARE(accounts.value(1), u"1,Pasar Besar,Ali,140.00,40.00,,100.00,,,"_s);
        // The heading and three accounts.
        QCOMPARE(accounts.size(), 4);
        QCOMPARE(totals.last(), u"Semua,3,117.50,40.00,0.00,107.50,0.00,0.00"_s);
    }

    void eksportSenarai()
    {
        TwoBlocks b;
        Window w(b.o);
        // With the default minimum of 10.00 Bala's 7.50 would bring no notice. The setting is
        // stored before the window opens.
        w.setting(u"notis_amaun_minimum"_s, u"5.00"_s);
        QVERIFY(w.open());
        w.cetakNotis(); // reminders for Ali and Bala
        QCOMPARE(w.notices(), 2);
        // The reminders of 10 March gave 14 days, until 24 March. The 25th is the first day on
        // which the next notice is due.
        w.on(d(3, 25));
        w.cetakNotis(); // their date to pay has passed: notices of disconnection
        QCOMPARE(w.notices(), 4);
        // The notices of disconnection run from 25 March to 8 April, again 14 days, so on 9 April
        // both accounts belong on the list.
        w.on(d(4, 9));
        QTemporaryDir dir;
        const QString file = dir.filePath(u"senarai.csv"_s);
        w.d.clear();
        w.d.file(file);
        w.click(u"Command5"_s);
        QCOMPARE(w.d.shown[0].suggested, u"senarai-pemotongan-2026-04-09.xlsx"_s);
        // The suggested name ends in .xlsx, but the name chosen ends in .csv and the file is read
        // as CSV: the ending chosen decides the format.
        const QStringList rows = readCsv(file);
        QCOMPARE(rows,
                 (QStringList{
                     u"No,Gerai,Nama,No. Notis,Tarikh Notis,Tarikh Akhir Bayar,Amaun Tertunggak"_s,
                     u"1,Pasar Besar,Ali,NB/2026/000001,25/03/2026,08/04/2026,140.00"_s,
                     u"1,Gerai Tamu,Bala,NB/2026/000002,25/03/2026,08/04/2026,7.50"_s}));
        // The grid names the last notice.
        QCOMPARE(w.rows().value(0).value(9), u"NB/2026/000001 25/03/2026"_s);
    }

    // The window's controls are named as their labels say.
    void accessibleNames()
    {
        TwoBlocks b;
        Window w(b.o);
        QVERIFY(w.open());
        QStringList names;
        for (QWidget* c : w.w->findChildren<QWidget*>())
            if ((qobject_cast<QAbstractButton*>(c) || qobject_cast<QLineEdit*>(c) ||
                 qobject_cast<QComboBox*>(c) || qobject_cast<QTableView*>(c) ||
                 qobject_cast<QDateEdit*>(c)) &&
                !c->objectName().isEmpty() && !c->objectName().startsWith(u"qt_"_s))
                names << c->accessibleName();
        names.sort();
        QCOMPARE(names, (QStringList{u"Amaun minimum"_s, u"Cetak"_s, u"Cetak Notis"_s, u"Eksport"_s,
                                     u"Eksport Senarai"_s, u"Gerai"_s, u"Jumlah"_s, u"Pada"_s,
                                     u"Senarai Pemotongan"_s, u"Tutup"_s, u"Umur Tunggakan"_s}));
    }

    // "Set Notis" in the settings window: the defaults, the refusals, and what is stored with its
    // "Tetapan" entries, also by the close box.
    void theSettingsWindow()
    {
        Office o;
        ScriptedDialogs dialogs;
        auto* form = new settings::Form4(ui::Context{o.db.path(), &dialogs, {}});
        QVERIFY(form->load());
        form->show();
        const auto box = [&](const QString& name) { return form->findChild<QLineEdit*>(name); };
        QVERIFY(form->findChild<QGroupBox*>(u"FrameNotis"_s));
        QCOMPARE(box(u"TextSelepas"_s)->text(), u"30"_s);
        QCOMPARE(box(u"TextTempoh"_s)->text(), u"14"_s);
        QCOMPARE(box(u"TextMinimum"_s)->text(), u"10.00"_s);
        QCOMPARE(box(u"TextPegawaiNotis"_s)->text(), QString());
        QCOMPARE(box(u"TextSelepas"_s)->accessibleName(), u"Notis peringatan selepas (hari)"_s);
        QCOMPARE(box(u"TextTempoh"_s)->accessibleName(), u"Tempoh bayar (hari)"_s);
        QCOMPARE(box(u"TextMinimum"_s)->accessibleName(), u"Amaun minimum notis (RM)"_s);
        QCOMPARE(box(u"TextPegawaiNotis"_s)->accessibleName(), u"Nama Pegawai Notis"_s);
        auto* ok = form->findChild<QPushButton*>(u"Command1"_s);
        const QList<std::tuple<QString, QString, QString>> refused{
            {u"TextSelepas"_s, u"0"_s,
             u"Nilai \"Notis peringatan selepas (hari)\" mesti nombor bulat dari 1 hingga 3650."_s},
            {u"TextSelepas"_s, u"satu"_s,
             u"Nilai \"Notis peringatan selepas (hari)\" mesti nombor bulat dari 1 hingga 3650."_s},
            {u"TextTempoh"_s, u"366"_s,
             u"Nilai \"Tempoh bayar (hari)\" mesti nombor bulat dari 1 hingga 365."_s},
            {u"TextMinimum"_s, u"10.001"_s,
             u"Amaun hanya boleh mempunyai dua tempat perpuluhan."_s},
            {u"TextMinimum"_s, u"-1"_s, u"Amaun minimum notis mesti nombor, 0 atau lebih."_s},
            {u"TextMinimum"_s, u"RM10"_s, u"Amaun minimum notis mesti nombor, 0 atau lebih."_s},
        };
        // Each bad value is put back after its refusal, so the next pass has one wrong box only
        // and the message can be tied to it. The limits are tried just outside: 0 below 1, and 366
        // above 365.
        for (const auto& [name, typed, why] : refused) {
            const QString before = box(name)->text();
            box(name)->setText(typed);
            dialogs.clear();
            ok->click();
            QVERIFY(form->isVisible());
            QCOMPARE(dialogs.last().text, why);
            QCOMPARE(dialogs.last().icon, ui::Icon::Exclamation);
            box(name)->setText(before);
        }
        // Not even the boxes that were in order have been stored by the refused clicks.
        QCOMPARE(o.db.count(u"tetapan"_s), 0);
        // The spaces around the number and the name must be gone in what is stored, and 1250.5
        // must come back as 1,250.50.
        box(u"TextSelepas"_s)->setText(u" 45 "_s);
        box(u"TextMinimum"_s)->setText(u"1250.5"_s);
        box(u"TextPegawaiNotis"_s)->setText(u"  Encik Rahim bin Salleh "_s);
        dialogs.clear();
        dialogs.pick(0); // "Simpan perubahan?" "Ya"
        form->close();
        QVERIFY(!form->isVisible());
        QCOMPARE(dialogs.shown.size(), 1);
        QCOMPARE(dialogs.shown[0].text, u"Simpan perubahan?"_s);
        const arrears::Settings s = arrears::storedSettings(o.conn.database());
        QCOMPARE(s.selepas, 45);
        QCOMPARE(s.tempoh, 14);
        QCOMPARE(money::text(s.minimum), u"1,250.50"_s);
        QCOMPARE(s.pegawai, u"Encik Rahim bin Salleh"_s);
        // Each change with its "Tetapan" entry; the days to pay kept its default and wrote none.
        QStringList changed;
        for (const auto& e : store::journal::entriesOf(o.conn.database(), 0))
            for (const auto& c : e.changes())
                if (e.jenis == u"Tetapan" && c.field.startsWith(u"notis_"_s))
                    changed << u"%1=%2"_s.arg(c.field, c.after.value_or(u"-"_s));
        // Sorted so that the comparison doesn't depend on the order in which the settings were
        // written.
        changed.sort();
        QCOMPARE(changed, (QStringList{u"notis_amaun_minimum=1,250.50"_s,
                                       u"notis_pegawai=Encik Rahim bin Salleh"_s,
                                       u"notis_selepas_hari=45"_s}));
    }
};

// The slots show real widgets, so the main function has to create a QApplication. The moc file is
// included below because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestTunggakan)
#include "test_tunggakan.moc"
