// Stores that fail for real: a full disk, a read-only file system, the file taken away. Every
// store of every window tells the clerk in Malay, keeps what is on screen, leaves no journal
// entry, and the next store after the fault is gone succeeds with its one entry.
#include "accounts/screen.h"
#include "backup/sandaran.h"
#include "history/sejarah.h"
#include "readings/bacaan_blok.h"
#include "receipts/receipt.h"
#include "reports/form2.h"
#include "settings/form4.h"
#include "store/engine/files.h"
#include "store/operations/password.h"
#include "support/failing_vfs.h"
#include "support/faults.h"

#include <QCryptographicHash>
#include <QTableView>

using namespace Qt::StringLiterals;
using kelumbar::ui::Icon;

namespace {

enum class Fault
{
    Full,
    ReadOnly,
    Removed
};

bool apply(Faults& f, Fault which, const QString& path)
{
    switch (which) {
    case Fault::Full:
        return f.fill();
    case Fault::ReadOnly:
        return f.readOnly();
    case Fault::Removed:
        return f.removeFile(path);
    }
    return false;
}

bool lift(Faults& f, Fault which, const QString& path)
{
    switch (which) {
    case Fault::Full:
        return f.unfill();
    case Fault::ReadOnly:
        return f.writable();
    case Fault::Removed:
        return f.restoreFile(path);
    }
    return false;
}

// A file system with files open for writing cannot be made read-only: that fault comes before
// the window opens its database, as when the clerk starts the program on a read-only disk.
bool applyBeforeOpening(Faults& f, Fault which, const QString& rwPath)
{
    if (which != Fault::ReadOnly)
        return true;
    f.keepOpen(rwPath);
    return f.readOnly();
}
bool applyAfterOpening(Faults& f, Fault which, const QString& path)
{
    return which == Fault::ReadOnly || apply(f, which, path);
}

// The one notice of a failed store.
bool toldStoreFailed(const ScriptedDialogs& d)
{
    return d.shown.size() == 1 && d.shown[0].title == u"Mesej" &&
           d.shown[0].icon == Icon::Critical && d.shown[0].text.contains(u"tidak dapat disimpan"_s);
}

} // namespace

Q_DECLARE_METATYPE(Fault)

class TestFaults : public QObject
{
    Q_OBJECT

    void faults_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::newRow("disk full") << Fault::Full;
        QTest::newRow("read-only") << Fault::ReadOnly;
        QTest::newRow("file removed") << Fault::Removed;
    }

    // A store of the account screen, done once under the fault and once after it.
    // `prepare` changes what is on screen, `store` runs the step that stores it, `stored`
    // tells whether the database holds it.
    void accountScreen(Fault fault, const std::function<void(Screen&)>& prepare,
                       const std::function<void(Screen&)>& store,
                       const std::function<bool(Screen&)>& stored)
    {
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        Screen s;
        s.db.~TestDb();
        new (&s.db) TestDb(u"rahsia"_s, f.folder());
        s.db.addAccount(u"Pasar"_s, u"Ali"_s);
        s.db.addAccount(u"Pasar"_s, u"Bakar"_s);
        s.dbPath = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, s.db.path()));
        QVERIFY(s.open());
        prepare(s);
        const QStringList onScreen = s.texts();
        const int entries = s.db.count(u"sejarah"_s);
        QVERIFY(applyAfterOpening(f, fault, s.dbPath));
        store(s);
        QVERIFY2(toldStoreFailed(s.d), qPrintable(s.d.last().text));
        QCOMPARE(s.texts(), onScreen);
        QVERIFY(lift(f, fault, s.dbPath));
        s.d.shown.clear();
        store(s);
        QVERIFY2(s.d.shown.isEmpty(), qPrintable(s.d.last().text));
        QVERIFY(stored(s));
        QCOMPARE(s.db.count(u"sejarah"_s), entries + 1); // the failed store wrote none
    }

private Q_SLOTS:
    // A file that could not be written whole is said to be on a full disk only when its disk is
    // full; a folder that refuses writing says so.
    void whyAFileIsNotWhole()
    {
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        const QString file = f.view() + u"/laporan.pdf"_s;
        QCOMPARE(kelumbar::store::files::incompleteWrite(file),
                 u"Fail \"%1\" tidak dapat ditulis sepenuhnya."_s.arg(file));
        QVERIFY(f.readOnly());
        QCOMPARE(kelumbar::store::files::incompleteWrite(file),
                 u"Fail \"%1\" tidak dapat ditulis: folder itu hanya untuk dibaca."_s.arg(file));
        QVERIFY(f.writable());
        QVERIFY(f.fill());
        QCOMPARE(
            kelumbar::store::files::incompleteWrite(file),
            u"Fail \"%1\" tidak dapat ditulis sepenuhnya: ruang cakera telah penuh."_s.arg(file));
    }

    void edit_data() { faults_data(); }
    void edit()
    {
        QFETCH(Fault, fault);
        accountScreen(
            fault,
            [](Screen& s) {
                s.button(u"Command5"_s)->click();
                s.box(1)->setText(u"Ali Bin Abu"_s);
            },
            [](Screen& s) { s.button(u"Command5"_s)->click(); },
            [](Screen& s) {
                return s.stored(u"Nama"_s) == u"Ali Bin Abu" &&
                       s.button(u"Command5"_s)->text() == u"Kemaskini";
            });
    }

    void reading_data() { faults_data(); }
    void reading()
    {
        QFETCH(Fault, fault);
        accountScreen(
            fault,
            [](Screen& s) {
                s.d.yes();
                s.button(u"Command1"_s)->click();
                s.box(9)->setText(u"12"_s);
            },
            [](Screen& s) {
                s.d.yes();
                s.button(u"Command1"_s)->click();
                // The questions of the entry ("Anda pasti?", then of the values) are no notices.
                s.d.shown.removeIf([](const ScriptedDialogs::Shown& d) {
                    return d.kind == ScriptedDialogs::Kind::Question;
                });
            },
            [](Screen& s) {
                return s.stored(u"Bacaan_semasa"_s) == u"12" &&
                       s.button(u"Command1"_s)->text() == u"Bacaan Baru";
            });
    }

    // A reading of the grid "Bacaan Meter Mengikut Gerai": told, the reading typed kept in its
    // row, no entry; Enter again once the fault is gone stores it with its one entry.
    void readingGrid_data() { faults_data(); }
    void readingGrid()
    {
        QFETCH(Fault, fault);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        kelumbar::checks::setToday([] { return QDate(2026, 12, 22); });
        TestDb db(u"rahsia"_s, f.folder());
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        const QString path = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, db.path()));
        ScriptedDialogs d;
        QPointer<kelumbar::readings::BacaanBlok> w =
            new kelumbar::readings::BacaanBlok(kelumbar::ui::Context{path, &d, {}}, u"Pasar"_s);
        QVERIFY(w->load());
        w->show();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        const int entries = db.count(u"sejarah"_s);
        QVERIFY(applyAfterOpening(f, fault, path));
        auto* view = w->findChild<QTableView*>(u"DataGrid1"_s);
        const QModelIndex reading = view->model()->index(0, kelumbar::readings::BacaanSemasa);
        view->model()->setData(reading, u"12"_s);
        QTest::qWait(0);
        QVERIFY2(toldStoreFailed(d), qPrintable(d.last().text));
        QCOMPARE(reading.data().toString(), u"12"_s);
        QVERIFY(lift(f, fault, path));
        d.shown.clear();
        view->setCurrentIndex(reading);
        QCOMPARE(QApplication::focusWidget(), view);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY2(d.shown.isEmpty(), qPrintable(d.last().text));
        QCOMPARE(db.value(u"bil_air"_s, u"Bacaan_semasa"_s), u"12"_s);
        QCOMPARE(db.count(u"sejarah"_s), entries + 1);
        delete w;
        kelumbar::checks::setToday({});
    }

    void newAccount_data() { faults_data(); }
    void newAccount()
    {
        QFETCH(Fault, fault);
        accountScreen(
            fault,
            [](Screen& s) {
                s.button(u"Command6"_s)->click();
                s.box(1)->setText(u"Dewi"_s);
            },
            [](Screen& s) { s.button(u"Command6"_s)->click(); },
            [](Screen& s) {
                return s.db.count(u"bil_air"_s) == 3 && s.stored(u"Nama"_s, 2) == u"Dewi";
            });
    }

    void minimumCharge_data() { faults_data(); }
    void minimumCharge()
    {
        QFETCH(Fault, fault);
        accountScreen(
            fault, [](Screen&) {},
            [](Screen& s) {
                s.d.type(u"4.50"_s);
                QTest::mouseDClick(s.label(u"Label12"_s), Qt::LeftButton);
                s.d.shown.removeFirst(); // the prompt itself
            },
            [](Screen& s) { return s.db.value(u"Harga"_s, u"kadar_tetap"_s) == u"4.50"; });
    }

    void settings_data() { faults_data(); }
    void settings()
    {
        QFETCH(Fault, fault);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        TestDb db(u"lama"_s, f.folder());
        ScriptedDialogs d;
        const QString path = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, db.path()));
        QPointer<kelumbar::settings::Form4> w =
            new kelumbar::settings::Form4(kelumbar::ui::Context{path, &d, {}});
        QVERIFY(w->load());
        w->show();
        auto box = [&](const QString& n) { return w->findChild<QLineEdit*>(n); };
        box(u"Text1"_s)->setText(u"120"_s);
        box(u"Text4"_s)->setText(u"lama"_s);
        box(u"Text5"_s)->setText(u"baru"_s);
        const int entries = db.count(u"sejarah"_s);
        QVERIFY(applyAfterOpening(f, fault, path));
        // "Set", "Ok" and the close box all fail and keep the window and its texts.
        for (const QString& button : {u"Command3"_s, u"Command1"_s, QString()}) {
            d.shown.clear();
            const bool set = button == u"Command3";
            if (set)
                d.type(u"baru"_s); // the new password typed again
            if (button.isEmpty()) {
                d.pick(0); // "Simpan perubahan?" "Ya"
                w->close();
            } else {
                w->findChild<QPushButton*>(button)->click();
            }
            if ((set || button.isEmpty()) && !d.shown.isEmpty())
                d.shown.removeFirst(); // the box that asked for it again, or whether to store
            QVERIFY2(toldStoreFailed(d), qPrintable(d.last().text));
            QVERIFY(w && w->isVisible());
            QCOMPARE(box(u"Text1"_s)->text(), u"120"_s);
        }
        QVERIFY(lift(f, fault, path));
        d.shown.clear();
        d.type(u"baru"_s);
        w->findChild<QPushButton*>(u"Command3"_s)->click();
        QCOMPARE(d.last().text, u"Kata Laluan Baru Di Set"_s);
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QTRY_VERIFY(!w);
        QCOMPARE(db.value(u"Harga"_s, u"kiri"_s), u"120"_s);
        QVERIFY(kelumbar::store::checkPassword(u"baru"_s, db.value(u"password"_s, u"password"_s)));
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s).mid(entries),
                 (QStringList{u"Tukar kata laluan"_s, u"Tetapan"_s}));
    }

    // A payment under the fault: the failure told, never "Telah Dibayar", no receipt and no
    // question; the entry stays open, and once the fault is gone its "Ok" stores it with the
    // first number.
    void paymentAndItsReceipt_data() { faults_data(); }
    void paymentAndItsReceipt()
    {
        QFETCH(Fault, fault);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        Screen s;
        s.db.~TestDb();
        new (&s.db) TestDb(u"rahsia"_s, f.folder());
        // A payment below the total payable: the checks before it find nothing to ask.
        s.db.addAccount({{u"Gerai"_s, u"Pasar"_s},
                         {u"Nama"_s, u"Ali"_s},
                         {u"Jumlah_perlu_bayar"_s, u"100.00"_s}});
        s.db.addAccount(u"Pasar"_s, u"Bakar"_s);
        s.dbPath = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, s.db.path()));
        QVERIFY(s.open());
        QVERIFY(applyAfterOpening(f, fault, s.dbPath));
        s.d.yes().yes();
        s.click(u"Command2"_s);
        s.type(18, u"40"_s);
        s.click(u"Command2"_s);
        QCOMPARE(s.d.shown.size(), 3);
        s.d.shown = s.d.shown.mid(2);
        QVERIFY2(toldStoreFailed(s.d), qPrintable(s.d.last().text));
        QCOMPARE(s.button(u"Command2"_s)->text(), u"Ok"_s);
        QCOMPARE(s.t(18), u"40"_s);
        QVERIFY(lift(f, fault, s.dbPath));
        QCOMPARE(s.db.count(u"resit"_s), 0);
        QCOMPARE(s.db.count(u"sejarah"_s), 0);
        s.d.shown.clear();
        s.d.yes();
        s.click(u"Command2"_s);
        QCOMPARE(s.d.shown.size(), 2);
        QCOMPARE(s.d.shown[1].text,
                 u"Telah Dibayar. Cetak resit %1/000001?"_s.arg(QDate::currentDate().year()));
        QCOMPARE(s.db.column(u"resit"_s, u"bilangan"_s), QStringList{u"1"_s});
        QCOMPARE(s.db.column(u"resit"_s, u"amaun"_s), QStringList{u"40.00"_s});
        QCOMPARE(s.db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Bayaran"_s});
    }

    // "Batal Bayaran" under the fault: told, nothing taken back; after it, taken back once.
    void cancellation_data() { faults_data(); }
    void cancellation()
    {
        QFETCH(Fault, fault);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        TestDb db(u"rahsia"_s, f.folder());
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        {
            kelumbar::store::Cursor c(db.path(), kelumbar::store::bilAir());
            QVERIFY(c.open());
            c.setField(u"BTRM"_s, u"40.00"_s);
            c.setField(u"Tunggakan"_s, u"-40.00"_s);
            QVERIFY(c.Update(kelumbar::receipts::paymentEvent()));
        }
        ScriptedDialogs d;
        const QString path = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, db.path()));
        const qint64 key = db.value(u"bil_air"_s, u"turutan"_s).toLongLong();
        QPointer<kelumbar::history::Sejarah> w =
            kelumbar::history::showStatement(kelumbar::ui::Context{path, &d, {}}, key, nullptr);
        QVERIFY(w);
        w->findChild<QTableView*>(u"DataGrid1"_s)->selectRow(0);
        QVERIFY(applyAfterOpening(f, fault, path));
        d.type(u"Salah akaun"_s).yes();
        w->findChild<QPushButton*>(u"Command8"_s)->click();
        QCOMPARE(d.shown.size(), 3); // the reason, the question, the failure
        d.shown = d.shown.mid(2);
        QVERIFY2(toldStoreFailed(d), qPrintable(d.last().text));
        QVERIFY(lift(f, fault, path));
        QCOMPARE(db.count(u"sejarah"_s), 1);
        QCOMPARE(db.count(u"resit_batal"_s), 0);
        QCOMPARE(db.value(u"bil_air"_s, u"Tunggakan"_s), u"-40.00"_s);
        d.shown.clear();
        d.type(u"Salah akaun"_s).yes();
        w->findChild<QPushButton*>(u"Command8"_s)->click();
        QCOMPARE(d.last().icon, Icon::Information);
        QCOMPARE(db.count(u"resit_batal"_s), 1);
        QCOMPARE(db.value(u"bil_air"_s, u"Tunggakan"_s), u"0"_s);
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s),
                 (QStringList{u"Bayaran"_s, u"Batal bayaran"_s}));
        delete w;
    }

    void reportWindow_data() { faults_data(); }
    void reportWindow()
    {
        QFETCH(Fault, fault);
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        TestDb db(u"rahsia"_s, f.folder());
        db.addAccount(u"A"_s, u"A1"_s);
        db.addAccount(u"B"_s, u"B1"_s);
        db.addAccount(u"A"_s, u"A2"_s, u"1"_s);
        db.exec(u"INSERT INTO bil_air_aktif (Nama, Gerai) VALUES ('B1', 'B')"_s);
        ScriptedDialogs d;
        const QString path = f.view() + u"/bil air.db"_s;
        QVERIFY(applyBeforeOpening(f, fault, db.path()));
        QPointer<kelumbar::reports::Form2> w =
            new kelumbar::reports::Form2(kelumbar::ui::Context{path, &d, {}});
        QVERIFY(w->load());
        w->show();
        auto* combo1 = w->findChild<QComboBox*>(u"Combo1"_s);
        auto* title = w->findChild<QLineEdit*>(u"Text1"_s);
        title->setText(u"Laporan Disember"_s);
        const int entries = db.count(u"sejarah"_s);
        QVERIFY(applyAfterOpening(f, fault, path));
        // "Lihat", "Bersih", "Keluar" and the close box (which stores the title) all fail; the
        // old selection stays whole and the window stays.
        for (const QString& button : {u"Command1"_s, u"Command3"_s, u"Command4"_s, QString()}) {
            d.shown.clear();
            combo1->setEditText(u"Semua"_s);
            if (button.isEmpty())
                w->close();
            else
                w->findChild<QPushButton*>(button)->click();
            QVERIFY2(toldStoreFailed(d), qPrintable(button + u": "_s + d.last().text));
            QVERIFY(w && w->isVisible());
            QCOMPARE(title->text(), u"Laporan Disember"_s);
        }
        QVERIFY(lift(f, fault, path));
        QCOMPARE(db.column(u"bil_air_aktif"_s, u"Nama"_s), QStringList{u"B1"_s});
        d.shown.clear();
        combo1->setEditText(u"Semua"_s);
        w->findChild<QPushButton*>(u"Command1"_s)->click();
        QVERIFY2(d.shown.isEmpty(), qPrintable(d.last().text));
        QCOMPARE(db.column(u"bil_air_aktif"_s, u"Nama"_s),
                 (QStringList{u"A1"_s, u"B1"_s, u"A2"_s}));
        QCOMPARE(db.value(u"Harga"_s, u"tanda"_s), u"Laporan Disember"_s);
        w->close();
        QTRY_VERIFY(!w);
        QCOMPARE(db.column(u"sejarah"_s, u"jenis"_s).mid(entries), QStringList{u"Tetapan"_s});
    }

    // A full disk during a backup: the copy fails and goes, every older backup stays whole,
    // and once there is room again the next backup passes.
    void backupOnAFullDisk()
    {
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        TestDb db(u"rahsia"_s, f.folder());
        for (int i = 0; i < 200; ++i)
            db.addAccount(u"Blok %1"_s.arg(i / 20), u"Nama %1"_s.arg(i));
        f.keepOpen(db.path()); // as the program holds it
        const auto hash = [](const QString& path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly)
                       ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                       : QByteArray();
        };
        kelumbar::backup::Options o;
        for (const auto* time : {u"2026-12-20T09:00:00", u"2026-12-21T09:00:00"}) {
            o.time = QDateTime::fromString(QString::fromUtf16(time), Qt::ISODate);
            QVERIFY(kelumbar::backup::make(db.path(), nullptr, o));
        }
        const auto older = kelumbar::backup::list(db.path());
        QList<QByteArray> hashes;
        for (const auto& b : older)
            hashes << hash(b.path);
        const QString folder = kelumbar::backup::folderOf(db.path());
        const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);

        QVERIFY(f.fill());
        o.time = QDateTime::fromString(u"2026-12-22T09:00:00"_s, Qt::ISODate);
        QString error;
        QVERIFY(!kelumbar::backup::make(db.path(), &error, o));
        QVERIFY2(error.contains(u"Ruang cakera telah penuh"_s), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), files);
        const auto after = kelumbar::backup::list(db.path());
        QCOMPARE(after.size(), older.size());
        for (qsizetype i = 0; i < older.size(); ++i) {
            QCOMPARE(after[i].path, older[i].path);
            QCOMPARE(hash(after[i].path), hashes[i]);
            QVERIFY(kelumbar::backup::inspect(after[i].path));
        }

        QVERIFY(f.unfill());
        QVERIFY2(kelumbar::backup::make(db.path(), &error, o), qPrintable(error));
        QCOMPARE(kelumbar::backup::list(db.path()).size(), 3);
    }

    // A payment whose commit failed and whose outcome could not be read back: said so, never
    // "Telah Dibayar" nor "not stored"; the entry stays open as typed and locked, and its "Ok",
    // once the disk works, stores it once with one receipt.
    void aPaymentWhoseOutcomeIsNotKnown()
    {
        failing_vfs::install();
        bool seen = false;
        // The Nth sync of the store is its commit's, N by whether the WAL starts afresh.
        for (int n = 1; n <= 3 && !seen; ++n) {
            Screen s;
            s.db.addAccount({{u"Gerai"_s, u"Pasar"_s},
                             {u"Nama"_s, u"Ali"_s},
                             {u"Jumlah_perlu_bayar"_s, u"100.00"_s}});
            QVERIFY(s.open());
            s.d.yes();
            s.click(u"Command2"_s);
            s.type(18, u"40"_s);
            s.d.shown.clear();
            s.d.yes(); // "Anda pasti dengan nilai yang telah dimasukkan?"
            failing_vfs::arm({failing_vfs::Op::Sync, n, failing_vfs::Error::Io, true});
            s.click(u"Command2"_s);
            failing_vfs::disarm();
            const QString told = s.d.shown.isEmpty() ? QString() : s.d.last().text;
            if (!told.startsWith(u"Tidak dapat dipastikan"_s))
                continue;
            seen = true;
            QVERIFY2(told.startsWith(u"Tidak dapat dipastikan sama ada bayaran ini telah disimpan. "
                                     "Jangan masukkan semula; semak akaun ini selepas fail dapat "
                                     "dibaca."_s),
                     qPrintable(told));
            QCOMPARE(s.button(u"Command2"_s)->text(), u"Ok"_s);
            QCOMPARE(s.t(18), u"40"_s);
            QVERIFY(s.box(18)->isReadOnly()); // locked to its store
            // Typing cannot change what it stores.
            QTest::keyClick(s.box(18), Qt::Key_Backspace);
            QCOMPARE(s.t(18), u"40"_s);
            s.d.shown.clear();
            s.d.yes().no(); // sure of the figures; no receipt printed now
            s.click(u"Command2"_s);
            QVERIFY2(!s.d.shown.isEmpty() && s.d.shown.last().text.startsWith(u"Telah Dibayar."_s),
                     qPrintable(s.d.shown.isEmpty() ? QString() : s.d.last().text));
            QCOMPARE(s.button(u"Command2"_s)->text(), u"Bayaran"_s);
            QVERIFY(!s.box(18)->isReadOnly());
            QCOMPARE(s.db.column(u"resit"_s, u"amaun"_s), QStringList{u"40.00"_s});
            QCOMPARE(s.db.column(u"sejarah"_s, u"jenis"_s), QStringList{u"Bayaran"_s});
        }
        QVERIFY2(seen, "No sync of the payment left its outcome unknown.");
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
