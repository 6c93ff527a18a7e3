// A month at the counter on the report window: the block typed matched as the go-to matches
// it, the block and the tick kept after "Lihat", the grand total beside the block's, the
// checks before a batch that were missing, a workbook's columns, and the file chooser in Malay.
#include "checks/rules.h"
#include "form2_window.h"
#include "store/journal/journal.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "support/xlsx_reader.h"
#include "ui/dialogs.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

const QDate kToday(2026, 12, 22);

// An account of this cycle whose figures are in order, in a block, with the usage given.
QMap<QString, QString> account(const QString& gerai, const QString& nama,
                               const QString& usage = u"34.00"_s)
{
    return {{u"Gerai"_s, gerai},
            {u"Nama"_s, nama},
            {u"No"_s, nama.right(1)},
            {u"Tarikh_bacaan_dahulu"_s, u"15/11/2026"_s},
            {u"Tarikh_bacaan_semasa"_s, u"15/12/2026"_s},
            {u"Bacaan_dahulu"_s, u"120"_s},
            {u"Bacaan_semasa"_s, u"154"_s},
            {u"kegunaan"_s, usage},
            {u"Bil_semasa"_s, u"19.38"_s},
            {u"Tunggakan"_s, u"25.00"_s},
            {u"lain_lain"_s, u"0.00"_s},
            {u"Jumlah_perlu_bayar"_s, u"44.38"_s},
            {u"BTRM"_s, u"10.00"_s}};
}

QStringList namesIn(const Form2Window& w)
{
    return w.db.column(u"bil_air_aktif"_s, u"Nama"_s);
}

// The rows of "Semakan Sebelum Cetak": name and reasons.
QStringList listed(const Form2Window& w)
{
    QStringList out;
    QDialog* d = w.semakan();
    if (!d)
        return out;
    const QAbstractItemModel* m = d->findChild<QTableView*>(u"List1"_s)->model();
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, 2).data().toString() + u": "_s + m->index(r, 3).data().toString();
    return out;
}

// Every text Qt's file dialog shows or names: captions, tips and names of its controls, its
// menus, the headings of its list and its places.
QStringList dialogTexts(QFileDialog* box)
{
    QStringList out{box->windowTitle()};
    for (QWidget* w : box->findChildren<QWidget*>()) {
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text();
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        out << w->toolTip() << w->accessibleName();
    }
    for (QAction* a : box->findChildren<QAction*>())
        out << a->text();
    if (auto* tree = box->findChild<QTreeView*>(u"treeView"_s))
        for (int c = 0; c < tree->model()->columnCount(); ++c)
            out << tree->model()->headerData(c, Qt::Horizontal).toString();
    if (auto* places = box->findChild<QAbstractItemView*>(u"sidebar"_s))
        for (int r = 0; r < places->model()->rowCount(); ++r)
            out << places->model()->index(r, 0).data().toString();
    out.removeAll(QString());
    return out;
}

} // namespace

class TestForm2Counter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        checks::setToday([] { return kToday; });
    }
    void cleanup() { checks::setToday({}); }

    // The block typed is matched as the go-to matches it: in upper case, blanks at its ends
    // ignored, every spelling of it copied in the order of bil_air.
    void typedAsTheGoToMatches_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("other letter case") << u"Pasar Besar"_s << QStringList{u"B1"_s, u"B2"_s};
        QTest::newRow("blanks at the ends") << u"  TAMU "_s << QStringList{u"T1"_s};
        QTest::newRow("every spelling")
            << u"PASAR IKAN"_s << QStringList{u"I1"_s, u"i2"_s, u"I3"_s};
        QTest::newRow("as the list spells it")
            << u"pasar ikan"_s << QStringList{u"I1"_s, u"i2"_s, u"I3"_s};
    }
    void typedAsTheGoToMatches()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, names);
        Form2Window w;
        w.db.addAccount(account(u"PASAR BESAR"_s, u"B1"_s));
        w.db.addAccount(account(u"PASAR IKAN"_s, u"I1"_s));
        w.db.addAccount(account(u"pasar ikan"_s, u"i2"_s));
        w.db.addAccount(account(u"TAMU"_s, u"T1"_s));
        w.db.addAccount(account(u"PASAR BESAR"_s, u"B2"_s));
        w.db.addAccount(account(u"PASAR IKAN "_s, u"I3"_s));
        QVERIFY(w.open());
        w.lihat(typed);
        QVERIFY(w.dialogs.shown.isEmpty());
        QCOMPARE(namesIn(w), names);
        QCOMPARE(w.grid()->rowCount(), names.size());
        // What "Lihat" kept of the selection (its runs and totals) agrees with its rows, the
        // spellings interleaved or not: nothing to mend.
        {
            kelumbar::store::Connection c(w.db.path());
            QVERIFY(c.open(nullptr));
            QSqlDatabase db = c.database();
            QSqlError err;
            QCOMPARE(kelumbar::store::kept::check(db, err), QString());
            QVERIFY(!err.isValid());
        }
        // "Lihat Semula" copies the same blocks again, each once whatever its spellings.
        w.db.exec(u"UPDATE bil_air SET \"Bil_semasa\" = '1.00'"_s);
        w.click(u"Command5"_s); // "Cetak Bil": the accounts changed since "Lihat" are named
        QVERIFY(w.inSemakan(u"Lihat Semula"_s));
        QCOMPARE(namesIn(w), names);
    }

    // Four blocks by typing each and "Lihat": the block box and the tick stay after each.
    void blocksAddedOneAfterAnother()
    {
        Form2Window w;
        for (const auto* g : {u"A", u"B", u"C", u"D"})
            w.db.addAccount(account(QString::fromUtf16(g), QString::fromUtf16(g) + u"1"_s));
        QVERIFY(w.open());
        w.combo1()->setEditText(u"A"_s);
        w.check1()->setChecked(true);
        w.click(u"Command1"_s);
        for (const QString& block : {u"B"_s, u"C"_s, u"D"_s}) {
            QCOMPARE(w.combo1()->currentText(), namesIn(w).last().left(1));
            QVERIFY(w.check1()->isChecked());
            w.combo1()->setEditText(block);
            w.click(u"Command1"_s);
        }
        QCOMPARE(namesIn(w), (QStringList{u"A1"_s, u"B1"_s, u"C1"_s, u"D1"_s}));
        QCOMPARE(Form2Window::items(w.combo2()), (QStringList{u"A"_s, u"B"_s, u"C"_s, u"D"_s}));
        QVERIFY(w.dialogs.shown.isEmpty());
        // A block picked from the list stays picked too; "Bersih" starts afresh.
        w.combo1()->setCurrentIndex(1);
        w.check1()->setChecked(false);
        w.click(u"Command1"_s);
        QCOMPARE(w.combo1()->currentText(), u"A"_s);
        QCOMPARE(namesIn(w), QStringList{u"A1"_s});
        w.click(u"Command3"_s);
        QCOMPARE(w.combo1()->currentText(), QString());
        QVERIFY(!w.check1()->isChecked());
    }

    // The grand total of the whole selection beside the chosen block's totals, as the summary
    // report ends with it; read again once the selection changes.
    void grandTotalBesideTheBlock()
    {
        Form2Window w;
        auto a = account(u"A"_s, u"A1"_s);
        w.db.addAccount(a, u"bil_air_aktif"_s);
        a[u"Nama"_s] = u"A2"_s;
        a[u"Bil_semasa"_s] = u"1,000.00"_s;
        w.db.addAccount(a, u"bil_air_aktif"_s);
        auto b = account(u"B"_s, u"B1"_s);
        b[u"Tunggakan"_s] = u"-5.5"_s;
        b[u"BTRM"_s] = u"tiada"_s;
        w.db.addAccount(b, u"bil_air_aktif"_s);
        QVERIFY(w.open());
        QStringList whole;
        for (int i = 7; i <= 11; ++i) {
            auto* label = w.get<QLabel>(u"Label%1"_s.arg(i));
            QVERIFY(label);
            QCOMPARE(label->text(), u"Keseluruhan : RM"_s);
            whole << label->accessibleName();
            QCOMPARE(label->y(), w.get<QLabel>(u"Label%1"_s.arg(i - 5))->y()); // beside the block's
            QVERIFY(label->x() > w.get<QLabel>(u"Label%1"_s.arg(i - 5))->geometry().right());
        }
        QCOMPARE(whole, (QStringList{
                            u"Jumlah Keseluruhan Semasa"_s, u"Jumlah Keseluruhan Tunggak"_s,
                            u"Jumlah Keseluruhan Lain-lain"_s, u"Jumlah Keseluruhan Perlu Bayar"_s,
                            u"Jumlah Keseluruhan Bayaran"_s}));
        const auto grand = [&] {
            QStringList out;
            for (int i = 7; i <= 11; ++i)
                out << w.get<QLabel>(u"Label%1"_s.arg(i))->text();
            return out;
        };
        const QStringList sums{u"Keseluruhan : RM 1,038.76"_s, u"Keseluruhan : RM 44.50"_s,
                               u"Keseluruhan : RM 0.00"_s, u"Keseluruhan : RM 133.14"_s,
                               u"Keseluruhan : RM 20.00"_s};
        for (int pick : {1, 0}) {
            w.pick(pick);
            QCOMPARE(grand(), sums);
        }
        QCOMPARE(w.labels()[0], u"Semasa : RM 1,019.38"_s);
        // Another window adds to the selection: the grand total follows.
        a[u"Nama"_s] = u"A3"_s;
        w.db.addAccount(a, u"bil_air_aktif"_s);
        heardElsewhere(w.db);
        w.pick(1);
        QCOMPARE(grand().value(0), u"Keseluruhan : RM 2,038.76"_s);
        // The window loaded afresh shows the captions as designed.
        w.click(u"Command3"_s);
        QCOMPARE(grand(), QStringList(5, u"Keseluruhan : RM"_s));
    }

    // The checks before a batch name the accounts whose block differs from another only in
    // letter case or blanks at its ends, spelt otherwise than most of that block.
    void otherSpellingsNamed()
    {
        Form2Window w;
        w.db.addAccount(account(u"PASAR IKAN"_s, u"Ali"_s));
        w.db.addAccount(account(u"pasar ikan"_s, u"Abu"_s));
        w.db.addAccount(account(u"PASAR IKAN"_s, u"Bakar"_s));
        w.db.addAccount(account(u"PASAR IKAN "_s, u"Chong"_s));
        w.db.addAccount(account(u"TAMU"_s, u"Dolah"_s));
        w.db.addAccount(
            account(u"Tamu"_s, u"Esah"_s)); // a tie: the spelling of the first account is the usual
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        w.click(u"Command7"_s); // "Semak"
        QCOMPARE(listed(w), (QStringList{u"Abu: Ejaan gerai berbeza: pasar ikan / PASAR IKAN"_s,
                                         u"Chong: Ejaan gerai berbeza: PASAR IKAN  / PASAR IKAN"_s,
                                         u"Esah: Ejaan gerai berbeza: Tamu / TAMU"_s}));
        // Before a batch the same, with "Cetak Juga".
        w.semakan()->close();
        w.click(u"Command5"_s);
        QCOMPARE(listed(w).size(), 3);
        w.dialogs.yes();
        QVERIFY(w.cetakJuga());
        QCOMPARE(w.printed.documents.size(), 1);
    }

    // The checks that were missing before a batch: the usage from the first cycle against the
    // other accounts of its block, a reading of more digits than a meter shows, a reading dated
    // before the previous one.
    void missingChecksBeforeABatch()
    {
        Form2Window w;
        for (int i = 1; i <= 3; ++i)
            w.db.addAccount(account(u"PASAR"_s, u"P%1"_s.arg(i), u"%1.00"_s.arg(30 + 2 * i)));
        auto baru = account(u"PASAR"_s, u"Baru"_s, u"340.00"_s);
        baru[u"Bacaan_semasa"_s] = u"460"_s;
        w.db.addAccount(baru);
        auto besar = account(u"TAMU"_s, u"Besar"_s);
        besar[u"Bacaan_semasa"_s] = u"1234567890123"_s;
        w.db.addAccount(besar);
        auto awal = account(u"TAMU"_s, u"Awal"_s);
        awal[u"Tarikh_bacaan_dahulu"_s] = u"16/12/2026"_s;
        w.db.addAccount(awal);
        QVERIFY(w.open());
        w.lihat(u"Semua"_s);
        w.click(u"Command7"_s);
        QCOMPARE(
            listed(w),
            (QStringList{
                u"Baru: Kegunaan 340.00 lebih daripada 3 kali median 34.00 bagi 3 akaun lain gerai "
                u"PASAR "
                "(akaun ini belum ada 3 bacaan)."_s,
                u"Besar: Bacaan semasa 1234567890123 lebih daripada 9 digit: bukan bacaan meter."_s,
                u"Awal: Tarikh bacaan semasa 15/12/2026 lebih awal daripada tarikh bacaan dahulu "
                "16/12/2026."_s}));
    }

    // An exported workbook's column is at most 60 characters wide: one very long name does not
    // push the rest off the screen, and its cell keeps the whole name.
    void workbookColumnsAtMost60()
    {
        Form2Window w;
        const QString name = u"Siti Nur'Aini binti Hassan al-Tembulori "_s.repeated(4).trimmed();
        w.db.addAccount(account(u"PASAR BESAR"_s, name), u"bil_air_aktif"_s);
        w.db.addAccount(account(u"PASAR BESAR"_s, u"Ali"_s), u"bil_air_aktif"_s);
        QVERIFY(w.open());
        QTemporaryDir dir;
        const QString file = dir.filePath(u"laporan.xlsx"_s);
        w.dialogs.file(file);
        w.click(u"Command6"_s);
        QString error;
        const auto book = readXlsx(file, &error);
        QVERIFY2(book, qPrintable(error));
        const XlsxSheet& sheet = book->first();
        QCOMPARE(sheet.rows[2][0].text(), name);
        QVERIFY(name.size() > 60);
        // 60 characters, as the workbook stores a width (with the padding of a cell).
        QVERIFY2(qAbs(sheet.widths.value(0) - 60) < 1,
                 qPrintable(QString::number(sheet.widths.value(0))));
        // The others as wide as their longest texts, as before.
        QVERIFY(qAbs(sheet.widths.value(2) - (u"PASAR BESAR"_s.size() + 2)) < 1);
        for (double width : sheet.widths)
            QVERIFY(width < 61);
    }

    // The file chooser of "Eksport" is Qt's own, in Malay throughout: no text of it in English.
    void fileChooserInMalay()
    {
        TestDb db;
        ui::MessageBoxDialogs real;
        QPointer<reports::Form2> w = new reports::Form2(ui::Context{db.path(), &real, {}});
        QVERIFY(w->load());
        w->show();
        QStringList seen;
        bool native = true;
        QTimer::singleShot(0, w, [&] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!box)
                return;
            native = !box->testOption(QFileDialog::DontUseNativeDialog);
            box->setViewMode(QFileDialog::Detail);
            seen = dialogTexts(box);
            box->reject();
        });
        w->findChild<QPushButton*>(u"Command6"_s)->click();
        delete w;
        QVERIFY(!seen.isEmpty());
        QVERIFY(!native);
        const QStringList english{u"Look in:"_s,
                                  u"File &name:"_s,
                                  u"Files of type:"_s,
                                  u"&Save"_s,
                                  u"Cancel"_s,
                                  u"Back"_s,
                                  u"Forward"_s,
                                  u"Parent Directory"_s,
                                  u"Create New Folder"_s,
                                  u"List View"_s,
                                  u"Detail View"_s,
                                  u"&Rename"_s,
                                  u"&Delete"_s,
                                  u"Show &hidden files"_s,
                                  u"&New Folder"_s,
                                  u"Name"_s,
                                  u"Size"_s,
                                  u"Type"_s,
                                  u"Date Modified"_s,
                                  u"Computer"_s,
                                  u"Show Size"_s,
                                  u"Files"_s,
                                  u"Sidebar"_s};
        for (const QString& text : english)
            QVERIFY2(!seen.contains(text), qPrintable(text));
        for (const QString& text :
             {u"Cari dalam:"_s, u"Nama fail:"_s, u"Jenis fail:"_s, u"Simpan"_s, u"Batal"_s,
              u"Kembali"_s, u"Folder Induk"_s, u"Cipta Folder Baharu"_s, u"Paparan Terperinci"_s,
              u"Nama"_s, u"Saiz"_s, u"Jenis"_s, u"Tarikh Diubah"_s, u"&Namakan Semula"_s,
              u"Eksport Laporan"_s})
            QVERIFY2(seen.contains(text), qPrintable(text + u" in "_s + seen.join(u" | "_s)));
    }
};

QTEST_MAIN(TestForm2Counter)
#include "test_form2_counter.moc"
