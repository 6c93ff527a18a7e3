// The window "Sandaran dan Pemulihan" from the menu, driven through its controls: the list of
// backups, "Buat Sandaran", "Salin Ke...", "Pulihkan" and "Pulih Dari Fail..." with their
// refusals, a restore that keeps its safety backup and then asks for the password; the backup
// at the program's end, once, whichever window closes last; the busy pointer and the progress
// window of a long backup.
#include "app/form1.h"
#include "app/run.h"
#include "app/windows.h"
#include "backup/busy.h"
#include "backup/checks.h"
#include "backup/form7.h"
#include "backup/sandaran.h"
#include "files.h"
#include "restored.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/operations/notis.h"
#include "store/operations/password.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>
#include <atomic>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

QDateTime on(const QString& text)
{
    return QDateTime::fromString(text, u"yyyy-MM-dd HH:mm:ss"_s);
}

std::optional<backup::Made> makeAt(const QString& path, const QString& time)
{
    backup::Options o;
    o.time = on(time);
    return backup::make(path, nullptr, o);
}

// A hook on the checks that run after a backup was made, taken off at the end of the test.
struct BeforeCheck
{
    explicit BeforeCheck(std::function<void(const QString&)> hook)
    {
        backup::Checks::instance().setBeforeCheck(std::move(hook));
    }
    ~BeforeCheck() { backup::Checks::instance().setBeforeCheck({}); }
};

// Makes a file no database: its header overwritten.
void spoil(const QString& file)
{
    QFile f(file);
    if (f.open(QIODevice::ReadWrite))
        f.write(QByteArray(16, 'x'));
}

template <typename T> QList<T*> shownWindows()
{
    QList<T*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            out << t;
    return out;
}

// The program as it runs: the login window and its menu over a small database, with the real
// windows behind the menu's buttons.
struct Program
{
    TestDb db;
    ScriptedDialogs d;
    QPointer<app::Form1> form1;

    explicit Program(const QString& password = u"rahsia"_s) : db(password)
    {
        db.addAccount(u"Pasar"_s, u"Ali"_s);
        db.addAccount(u"Pasar"_s, u"Bakar"_s);
        db.addAccount(u"Tamu"_s, u"Chong"_s);
        const ui::Context context{db.path(), &d, {}};
        form1 = new app::Form1(context, app::windows(context));
        form1->load();
        form1->show();
    }
    ~Program()
    {
        // The windows the test opened; deleting one may delete others (its popups) with it.
        QList<QPointer<QWidget>> windows;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (!w->parentWidget() && w->testAttribute(Qt::WA_DeleteOnClose))
                windows << w;
        for (const auto& w : std::as_const(windows))
            delete w.data();
    }
    ui::Context context() { return {db.path(), &d, {}}; }
    template <typename T = QPushButton> T* get(QWidget* w, const QString& name)
    {
        return w->findChild<T*>(name);
    }
    void login(const QString& typed)
    {
        get<QLineEdit>(form1, u"Text1"_s)->setText(typed);
        get(form1, u"Command1"_s)->click();
    }
    bool menuEnabled()
    {
        for (const auto* b : {u"Command3", u"Command6", u"Command4", u"Command5"})
            if (!get(form1, QString::fromUtf16(b))->isEnabled())
                return false;
        return true;
    }
    backup::Form7* sandaran()
    {
        get(form1, u"Command5"_s)->click();
        const auto shown = shownWindows<backup::Form7>();
        return shown.size() == 1 ? shown.first() : nullptr;
    }
    QTreeWidget* list(backup::Form7* w) { return get<QTreeWidget>(w, u"List1"_s); }
    void choose(backup::Form7* w, int row) { list(w)->setCurrentItem(list(w)->topLevelItem(row)); }
    int backups() { return int(backup::list(db.path()).size()); }
};

} // namespace

class TestForm7 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void menuButtonOpensTheWindowAfterLogin()
    {
        Program p;
        auto* command5 = p.get(p.form1, u"Command5"_s);
        QCOMPARE(command5->text(), u"Sandaran"_s);
        QVERIFY(!command5->isEnabled());
        p.login(u"rahsia"_s);
        QVERIFY(p.menuEnabled());
        auto* w = p.sandaran();
        QVERIFY(w);
        QCOMPARE(w->windowTitle(), u"Sandaran dan Pemulihan"_s);
        QCOMPARE(p.list(w)->accessibleName(), u"Sandaran"_s);
        for (const auto& [name, caption] :
             {std::pair{u"Command1"_s, u"Buat Sandaran"_s},
              std::pair{u"Command2"_s, u"Salin Ke..."_s}, std::pair{u"Command3"_s, u"Pulihkan"_s},
              std::pair{u"Command4"_s, u"Pulih Dari Fail..."_s}})
            QCOMPARE(p.get(w, name)->text(), caption);
        // Nothing chosen yet: nothing to copy or restore.
        QVERIFY(!p.get(w, u"Command2"_s)->isEnabled());
        QVERIFY(!p.get(w, u"Command3"_s)->isEnabled());
        QCOMPARE(p.sandaran(), w); // the open one comes back, no second
    }

    void listShowsTheBackupsNewestFirst()
    {
        Program p;
        QVERIFY(makeAt(p.db.path(), u"2026-12-21 09:15:00"_s));
        p.db.addAccount(u"Tamu"_s, u"Dewi"_s);
        { // a journal entry as the program writes one: its chain whole, or no backup is made
            store::Connection c(p.db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(c.write(
                [](QSqlDatabase& d, QSqlError& err) {
                    store::journal::Draft draft;
                    draft.kind = store::journal::Kind::Kemaskini;
                    return store::journal::append(d, draft, err) != 0;
                },
                nullptr));
        }
        const auto newest = makeAt(p.db.path(), u"2026-12-22 17:30:05"_s);
        QVERIFY(newest);
        p.login(u"rahsia"_s);
        auto* list = p.list(p.sandaran());
        QCOMPARE(list->topLevelItemCount(), 2);
        const QStringList first{u"22/12/2026 17:30:05"_s, backup::sizeText(newest->backup.size),
                                u"4"_s, u"1"_s};
        const QStringList second{u"21/12/2026 09:15:00"_s,
                                 backup::sizeText(backup::list(p.db.path())[1].size), u"3"_s,
                                 u"0"_s};
        for (int c = 0; c < 4; ++c) {
            QCOMPARE(list->topLevelItem(0)->text(c), first[c]);
            QCOMPARE(list->topLevelItem(1)->text(c), second[c]);
        }
        QCOMPARE(list->headerItem()->text(3), u"Entri Sejarah"_s);
    }

    void buatSandaranMakesOneNow()
    {
        Program p;
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.get(w, u"Command1"_s)->click();
        QCOMPARE(p.d.shown.size(), 1);
        QCOMPARE(p.d.last().icon, ui::Icon::Information);
        // Its integrity_check runs after the clerk's wait; the backup counts once it passed.
        backup::Checks::instance().wait(p.db.path());
        const auto made = backup::list(p.db.path());
        QCOMPARE(made.size(), 1);
        QVERIFY2(p.d.last().text.contains(made[0].path), qPrintable(p.d.last().text));
        QCOMPARE(backup::inspect(made[0].path)->accounts(), 3);
        // The window lists it again once it hears that the check ended.
        QTRY_COMPARE(p.list(w)->topLevelItemCount(), 1);
        QTRY_VERIFY(p.list(w)->topLevelItem(0)->flags() & Qt::ItemIsSelectable);
        // Again, with nothing changed: "Buat Sandaran" makes one all the same.
        p.get(w, u"Command1"_s)->click();
        backup::Checks::instance().wait(p.db.path());
        QCOMPARE(p.backups(), 2);
    }

    // "Buat Sandaran" leaves the integrity_check of the new backup to run afterwards: until it
    // passed, the backup is listed as being checked and cannot be chosen; then it can. One that
    // fails is removed and the clerk told why.
    void buatSandaranCountsOnlyAfterItsCheck_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("passes") << false;
        QTest::newRow("fails") << true;
    }
    void buatSandaranCountsOnlyAfterItsCheck()
    {
        QFETCH(bool, fails);
        Program p;
        QSemaphore go;
        const BeforeCheck hook([&](const QString& file) {
            go.tryAcquire(1, 20000);
            if (fails)
                spoil(file);
        });
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.get(w, u"Command1"_s)->click();
        QCOMPARE(p.d.shown.size(), 1);
        QCOMPARE(p.d.last().icon, ui::Icon::Information);
        QVERIFY2(p.d.last().text.contains(u"bil air-"_s) &&
                     p.d.last().text.contains(u"lulus semakan"_s),
                 qPrintable(p.d.last().text));
        QCOMPARE(p.list(w)->topLevelItemCount(), 1);
        QVERIFY2(p.list(w)->topLevelItem(0)->text(0).endsWith(u" (sedang disemak)"_s),
                 qPrintable(p.list(w)->topLevelItem(0)->text(0)));
        QCOMPARE(p.list(w)->topLevelItem(0)->text(2), u"3"_s);
        p.choose(w, 0);
        QVERIFY(!p.get(w, u"Command3"_s)->isEnabled());
        QVERIFY(!p.get(w, u"Command2"_s)->isEnabled());
        QCOMPARE(p.backups(), 0);
        go.release();
        if (fails) {
            QTRY_COMPARE(p.d.shown.size(), 2);
            QCOMPARE(p.d.last().icon, ui::Icon::Critical);
            QVERIFY2(p.d.last().text.contains(u"tidak lulus semakan dan telah dibuang"_s) &&
                         p.d.last().text.contains(u"bukan pangkalan data"_s),
                     qPrintable(p.d.last().text));
            QCOMPARE(p.list(w)->topLevelItemCount(), 0);
            QCOMPARE(QDir(backup::folderOf(p.db.path())).entryList(QDir::Files), QStringList());
        } else {
            QTRY_VERIFY(p.list(w)->topLevelItemCount() == 1 &&
                        !p.list(w)->topLevelItem(0)->text(0).contains(u"sedang disemak"_s));
            QCOMPARE(p.backups(), 1);
            p.choose(w, 0);
            QVERIFY(p.get(w, u"Command3"_s)->isEnabled());
            QCOMPARE(p.d.shown.size(), 1);
        }
        QCOMPARE(p.backups(), fails ? 0 : 1);
    }

    // A backup an earlier run left unchecked is checked once the window lists the backups.
    void windowChecksWhatAnEarlierRunLeft()
    {
        Program p;
        const auto made = makeAt(p.db.path(), u"2026-12-22 17:30:05"_s);
        QVERIFY(made);
        QVERIFY(QFile::rename(made->backup.path, backup::uncheckedName(made->backup.path)));
        p.login(u"rahsia"_s);
        QCOMPARE(p.backups(), 0);
        auto* w = p.sandaran();
        QTRY_VERIFY(p.list(w)->topLevelItemCount() == 1 &&
                    p.list(w)->topLevelItem(0)->text(0) == u"22/12/2026 17:30:05"_s);
        QCOMPARE(p.backups(), 1);
        QCOMPARE(hashOf(made->backup.path).isEmpty(), false);
        p.choose(w, 0);
        QVERIFY(p.get(w, u"Command3"_s)->isEnabled());
    }

    void salinKeCopiesTheChosenBackup()
    {
        Program p;
        const auto made = makeAt(p.db.path(), u"2026-12-22 17:30:05"_s);
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.choose(w, 0);
        QVERIFY(p.get(w, u"Command2"_s)->isEnabled());
        QTemporaryDir stick;
        p.d.cancel();
        p.get(w, u"Command2"_s)->click();
        QCOMPARE(p.d.shown.size(), 1);
        QCOMPARE(p.d.last().kind, ScriptedDialogs::Kind::ChooseFolder);
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files), QStringList());
        p.d.file(stick.path());
        p.get(w, u"Command2"_s)->click();
        const QString copy = QDir(stick.path()).filePath(u"bil air-20261222-173005.db"_s);
        QCOMPARE(p.d.last().icon, ui::Icon::Information);
        QVERIFY2(p.d.last().text.contains(copy), qPrintable(p.d.last().text));
        QCOMPARE(hashOf(copy), hashOf(made->backup.path));
        QCOMPARE(QDir(stick.path()).entryList(QDir::Files),
                 QStringList{u"bil air-20261222-173005.db"_s});
    }

    // While the account screen, the report window or the settings window is open nothing is
    // restored, and the clerk is told which to close.
    void restoreRefusedWhileAWindowIsOpen_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("named");
        QTest::newRow("account screen") << u"Command3"_s << u"Maklumat Bil Pengguna"_s;
        QTest::newRow("report window") << u"Command6"_s << u"Laporan Dan Cetakan"_s;
        QTest::newRow("settings window") << u"Command4"_s << u"Tetapan Nilai Sistem"_s;
    }
    void restoreRefusedWhileAWindowIsOpen()
    {
        QFETCH(QString, button);
        QFETCH(QString, named);
        Program p;
        QVERIFY(makeAt(p.db.path(), u"2026-12-22 10:00:00"_s));
        p.db.addAccount(u"Tamu"_s, u"Dewi"_s);
        p.login(u"rahsia"_s);
        p.get(p.form1, button)->click();
        auto* w = p.sandaran();
        p.d.clear();
        const QByteArray before = hashOf(p.db.path());
        p.choose(w, 0);
        p.d.yes().yes();
        p.get(w, u"Command3"_s)->click();
        QCOMPARE(p.d.shown.size(), 1);
        QCOMPARE(p.d.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QVERIFY2(p.d.shown[0].text.contains(named) && p.d.shown[0].text.contains(u"tutup"_s),
                 qPrintable(p.d.shown[0].text));
        QCOMPARE(p.backups(), 1);
        QCOMPARE(p.db.count(u"bil_air"_s), 4);
        QCOMPARE(hashOf(p.db.path()), before);
        QVERIFY(w->isVisible());
    }

    // A file that is no database of the program, or is damaged, is refused with its reason
    // before any question; nothing changes, not even a safety backup.
    void restoreRefusedForABadFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("named");
        QTest::newRow("random bytes") << u"bytes"_s << u"bukan pangkalan data"_s;
        QTest::newRow("another program's database") << u"foreign"_s << u"tidak mempunyai jadual"_s;
        QTest::newRow("a damaged backup") << u"damaged"_s << u"rosak"_s;
    }
    void restoreRefusedForABadFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, named);
        Program p;
        QTemporaryDir elsewhere;
        const QString file = elsewhere.filePath(u"pilihan.db"_s);
        if (kind == u"bytes") {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            for (int i = 0; i < 8192; ++i)
                f.putChar(char((i * 7919 + 13) % 251));
        } else if (kind == u"foreign") {
            TestDb other;
            other.exec(u"DROP TABLE password"_s);
            QVERIFY(QFile::copy(other.path(), file));
        } else {
            for (int i = 0; i < 300; ++i)
                p.db.addAccount(u"Blok"_s, u"Nama %1"_s.arg(i));
            const auto made = makeAt(p.db.path(), u"2026-12-22 10:00:00"_s);
            QVERIFY(QFile::copy(made->backup.path, file));
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.seek(f.size() / 2));
            f.write(QByteArray(8192, '\x5a'));
        }
        const int backups = p.backups();
        const QByteArray before = hashOf(p.db.path());
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.d.file(file).yes().yes();
        p.get(w, u"Command4"_s)->click();
        QCOMPARE(p.d.shown.size(), 2);
        QCOMPARE(p.d.shown[0].kind, ScriptedDialogs::Kind::OpenFile);
        QCOMPARE(p.d.shown[0].text, u"Pangkalan data Kelumbar (*.db)"_s);
        QCOMPARE(p.d.shown[1].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(p.d.shown[1].icon, ui::Icon::Critical);
        QVERIFY2(p.d.shown[1].text.contains(named), qPrintable(p.d.shown[1].text));
        QCOMPARE(hashOf(p.db.path()), before);
        QCOMPARE(p.backups(), backups);
        QVERIFY(p.menuEnabled());
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files), QStringList{u"pilihan.db"_s});
    }

    // Either "Tidak" leaves everything as it was; both questions say what is at stake.
    void restoreAsksTwice_data()
    {
        QTest::addColumn<int>("yeses");
        QTest::newRow("Tidak at the first") << 0;
        QTest::newRow("Tidak at the second") << 1;
    }
    void restoreAsksTwice()
    {
        QFETCH(int, yeses);
        Program p;
        QVERIFY(makeAt(p.db.path(), u"2026-12-21 09:15:00"_s));
        p.db.addAccount(u"Tamu"_s, u"Dewi"_s);
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.choose(w, 0);
        for (int i = 0; i < yeses; ++i)
            p.d.yes();
        p.d.no();
        const QByteArray before = hashOf(p.db.path());
        p.get(w, u"Command3"_s)->click();
        QCOMPARE(p.d.shown.size(), yeses + 1);
        for (const auto& q : std::as_const(p.d.shown)) {
            QCOMPARE(q.kind, ScriptedDialogs::Kind::Question);
            QCOMPARE(q.title, u"Pulihkan"_s);
            QCOMPARE(q.defaultButton, 1); // Enter answers "Tidak"
            QVERIFY2(q.text.contains(u"21/12/2026 09:15:00"_s) && q.text.contains(u"3 akaun"_s) &&
                         q.text.contains(u"4 akaun"_s),
                     qPrintable(q.text));
        }
        QCOMPARE(hashOf(p.db.path()), before);
        QCOMPARE(p.backups(), 1);
        QVERIFY(p.menuEnabled());
    }

    // The first question names the receipts and the notices of arrears issued after the backup:
    // the restored file will not hold them, and keeps their numbers as lost.
    void restoreNamesTheNumbersIssuedSince_data()
    {
        // %1 is the year.
        QTest::addColumn<int>("receipts");
        QTest::addColumn<int>("notices");
        QTest::addColumn<QStringList>("named");
        const QString receipts = u"resit (%1/000001 hingga %1/000002) dikeluarkan selepas "
                                 "sandaran ini. Bayaran itu tidak akan ada dalam fail yang "
                                 "dipulihkan."_s;
        const QString notices = u"notis (NP/%1/000001 hingga NP/%1/000002) dikeluarkan selepas "
                                "sandaran ini. Notis itu tidak akan ada dalam fail yang "
                                "dipulihkan."_s;
        QTest::newRow("none") << 0 << 0 << QStringList();
        QTest::newRow("receipts") << 2 << 0 << QStringList{u"\r\n2 "_s + receipts};
        QTest::newRow("notices") << 0 << 2 << QStringList{u"\r\n2 "_s + notices};
        QTest::newRow("both") << 2 << 2
                              << QStringList{u"\r\n2 "_s + receipts + u"\r\n2 "_s + notices};
    }
    void restoreNamesTheNumbersIssuedSince()
    {
        QFETCH(int, receipts);
        QFETCH(int, notices);
        QFETCH(QStringList, named);
        Program p;
        QVERIFY(makeAt(p.db.path(), u"2026-12-21 09:15:00"_s));
        p.db.addAccount({{u"Nama"_s, u"Dewi"_s},
                         {u"Gerai"_s, u"Tamu"_s},
                         {u"Jumlah_perlu_bayar"_s, u"500.00"_s}});
        const int year = store::journal::now().date().year();
        {
            store::Connection c(p.db.path());
            QVERIFY(c.open(nullptr));
            store::Accounts accounts(c);
            for (int i = 0; i < receipts; ++i) {
                const auto a = accounts.read(4);
                QVERIFY(a);
                QVERIFY(accounts.payment(*a, u"10.00"_s, u"22/12/2026"_s).ok());
            }
            QList<store::notis::Notice> sent;
            for (int i = 1; i <= notices; ++i) {
                store::notis::Notice n;
                n.tahun = year;
                n.bilangan = i;
                n.account = 4;
                n.nama = u"Dewi"_s;
                n.jumlah = u"500.00"_s;
                n.tarikhBayar = QDate(year, 12, 31);
                sent << n;
            }
            QString error;
            QVERIFY2(store::notis::recordAll(c, sent, &error), qPrintable(error));
        }
        p.login(u"rahsia"_s);
        auto* w = p.sandaran();
        p.choose(w, 0);
        p.d.no();
        p.get(w, u"Command3"_s)->click();
        QCOMPARE(p.d.shown.size(), 1);
        const QString asked = p.d.shown[0].text;
        QVERIFY2(asked.endsWith(u"Satu sandaran fail semasa akan dibuat dahulu."_s +
                                named.value(0).arg(year)),
                 qPrintable(asked));
    }

    // The chosen backup is put in place after a backup of the file as it was; the login window
    // locks again and the password of the restored file is the one that counts.
    void goodRestoreKeepsTheSafetyCopyAndAsksForThePassword()
    {
        Program p(u"lama"_s);
        const auto chosen = makeAt(p.db.path(), u"2026-12-20 08:00:00"_s);
        QVERIFY(makeAt(p.db.path(), u"2026-12-21 08:00:00"_s));
        p.db.exec(u"UPDATE password SET password = 'baru'"_s);
        p.db.addAccount(u"Tamu"_s, u"Dewi"_s);
        const auto current = backup::contentsOf(p.db.path());
        p.login(u"baru"_s);
        QVERIFY(p.menuEnabled());
        auto* w = p.sandaran();
        QPointer<backup::Form7> window(w);
        p.choose(w, 1);
        p.d.yes().yes();
        p.get(w, u"Command3"_s)->click();
        QCOMPARE(p.d.shown.size(), 3);
        QCOMPARE(p.d.shown[2].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(p.d.shown[2].icon, ui::Icon::Information);
        QVERIFY2(p.d.shown[2].text.contains(u"Sila log masuk semula"_s),
                 qPrintable(p.d.shown[2].text));

        // The file now holds the chosen backup; the safety backup holds the file as it was.
        QCOMPARE(restoredFrom(p.db.path(), chosen->contents), QString());
        QCOMPARE(p.db.value(u"password"_s, u"password"_s), u"lama"_s);
        const auto backups = backup::list(p.db.path());
        QCOMPARE(backups.size(), 3);
        QCOMPARE(*backup::inspect(backups[0].path), *current);
        QVERIFY2(p.d.shown[2].text.contains(backups[0].path), qPrintable(p.d.shown[2].text));

        // Back at the login window, locked, asking for the password of the restored file.
        QTRY_VERIFY(!window);
        QVERIFY(p.form1->isVisible());
        QVERIFY(p.get<QLineEdit>(p.form1, u"Text1"_s)->isVisible());
        QVERIFY(p.get(p.form1, u"Command1"_s)->isVisible());
        for (const auto* b : {u"Command3", u"Command6", u"Command4", u"Command5"})
            QVERIFY(!p.get(p.form1, QString::fromUtf16(b))->isEnabled());
        QCOMPARE(p.get<QLabel>(p.form1, u"Label2"_s)->text(), QString());
        p.login(u"baru"_s);
        QCOMPARE(p.get<QLabel>(p.form1, u"Label2"_s)->text(), u"Cuba sekali lagi"_s);
        QVERIFY(!p.menuEnabled());
        p.login(u"lama"_s);
        QVERIFY(p.menuEnabled());
        QCOMPARE(p.db.count(u"bil_air"_s), 3);
    }

    // "Keluar" on the menu closes the backup window too: a restore ends on the login window.
    void backupWindowClosesWithTheMenu()
    {
        Program p;
        p.login(u"rahsia"_s);
        QPointer<backup::Form7> w(p.sandaran());
        QVERIFY(w);
        p.get(p.form1, u"Command2"_s)->click();
        QTRY_VERIFY(!w);
    }

    // The program ends when its last window closes, whichever it is; the backup of its end is
    // made then, once, and not while another window is still open.
    void backupAtTheEndOnce_data()
    {
        QTest::addColumn<bool>("loginLast");
        QTest::newRow("the login window last") << true;
        QTest::newRow("the settings window last") << false;
    }
    void backupAtTheEndOnce()
    {
        QFETCH(bool, loginLast);
        Program p;
        p.login(u"rahsia"_s);
        p.get(p.form1, u"Command4"_s)->click();
        const auto settings = shownWindows<QWidget>();
        QPointer<QWidget> other;
        for (QWidget* w : settings)
            if (w != p.form1.data())
                other = w;
        QVERIFY(other);
        int whileOpen = -1;
        QTimer::singleShot(0, [&] {
            (loginLast ? other.data() : static_cast<QWidget*>(p.form1))->close();
            QTimer::singleShot(0, [&] {
                whileOpen = p.backups();
                if (loginLast)
                    p.form1->close();
                else if (other)
                    other->close();
            });
        });
        QTimer guard; // a test that went wrong ends here rather than at the time limit
        guard.setSingleShot(true);
        connect(&guard, &QTimer::timeout, qApp, &QCoreApplication::quit);
        guard.start(30000);
        app::runUntilLastWindowCloses(p.context());
        QVERIFY(guard.isActive());
        QCOMPARE(whileOpen, 0);
        QCOMPARE(p.backups(), 1);
        QCOMPARE(backup::inspect(backup::list(p.db.path())[0].path)->accounts(), 3);
        QVERIFY2(p.d.shown.isEmpty(), qPrintable(p.d.last().text));
    }

    void noBackupAtTheEndWithoutAChange()
    {
        Program p;
        QVERIFY(makeAt(p.db.path(), u"2026-12-22 10:00:00"_s));
        QTimer::singleShot(0, p.form1.data(), &QWidget::close);
        app::runUntilLastWindowCloses(p.context());
        QCOMPARE(p.backups(), 1);
        QVERIFY(p.d.shown.isEmpty());
    }

    // The checks of the start run once the login window is on the screen; a start that fails
    // there ends the program with no backup of its end.
    void startReadyOnceTheLoopRuns()
    {
        QFETCH(bool, ready);
        Program p;
        p.form1->show();
        bool shownWhenReady = false;
        const int status = app::runUntilLastWindowCloses(p.context(), [&] {
            shownWhenReady = p.form1->isVisible();
            if (ready)
                QTimer::singleShot(0, p.form1.data(), &QWidget::close);
            return ready;
        });
        QVERIFY(shownWhenReady);
        QCOMPARE(status, ready ? 0 : 1);
        QCOMPARE(p.backups(), ready ? 1 : 0);
    }
    void startReadyOnceTheLoopRuns_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::newRow("ready") << true;
        QTest::newRow("failed") << false;
    }

    // The program's end waits, with its progress window, for a check still running. A backup
    // that passed counts (nothing changed since, so no backup of the end is made); one that
    // failed is told, and the backup of the end is made.
    void programEndWaitsForARunningCheck_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("passes") << false;
        QTest::newRow("fails") << true;
    }
    void programEndWaitsForARunningCheck()
    {
        QFETCH(bool, fails);
        Program p;
        QSemaphore go;
        const BeforeCheck hook([&](const QString& file) {
            go.tryAcquire(1, 20000);
            if (fails)
                spoil(file);
        });
        backup::Options o;
        o.time = on(u"2026-12-22 17:30:05"_s); // the backup of the end takes a name of its own
        o.checkLater = true;
        const auto made = backup::make(p.db.path(), nullptr, o);
        QVERIFY(made);
        QVERIFY(backup::Checks::instance().running(p.db.path()));
        // The check goes on once its progress window is seen (past a second); where it fails,
        // as soon as the program's end has begun.
        QString label;
        bool released = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            const auto shown = shownWindows<QProgressDialog>();
            if (label.isEmpty() && !shown.isEmpty())
                label = shown.first()->labelText();
            if (!released && (fails ? !p.form1 || !p.form1->isVisible() : !label.isEmpty())) {
                released = true;
                go.release();
            }
        });
        watch.start(20);
        QTimer::singleShot(0, p.form1.data(), &QWidget::close);
        app::runUntilLastWindowCloses(p.context());
        watch.stop();
        QVERIFY(released);
        if (!fails)
            QCOMPARE(label, u"Sandaran sedang disemak..."_s);
        QVERIFY(!backup::Checks::instance().running(p.db.path()));
        QCOMPARE(backup::unchecked(p.db.path()).size(), 0);
        QCOMPARE(p.backups(), 1);
        QCOMPARE(QFileInfo::exists(made->backup.path), !fails);
        if (fails) {
            QCOMPARE(p.d.shown.size(), 1);
            QCOMPARE(p.d.last().icon, ui::Icon::Critical);
            QVERIFY2(p.d.last().text.contains(QFileInfo(made->backup.path).fileName()) &&
                         p.d.last().text.contains(u"tidak lulus semakan"_s),
                     qPrintable(p.d.last().text));
            QCOMPARE(backup::inspect(backup::list(p.db.path())[0].path)->accounts(), 3);
        } else {
            QVERIFY2(p.d.shown.isEmpty(), qPrintable(p.d.last().text));
        }
    }

    // A backup that fails at the end says why, and then the program ends.
    void failedBackupAtTheEndIsTold()
    {
        Program p;
        QFile blocker(backup::folderOf(p.db.path())); // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTimer::singleShot(0, p.form1.data(), &QWidget::close);
        app::runUntilLastWindowCloses(p.context());
        QCOMPARE(p.d.shown.size(), 1);
        QCOMPARE(p.d.last().icon, ui::Icon::Critical);
        QVERIFY2(p.d.last().text.contains(u"semasa program ditutup"_s) &&
                     p.d.last().text.contains(u"sandaran"_s),
                 qPrintable(p.d.last().text));
    }

    // A long backup shows the busy pointer and, past a second, its progress window; both go
    // at the end, and the backup is made.
    void longBackupShowsItsProgress()
    {
        TestDb db;
        std::atomic<bool> seen{false};
        bool busy = false;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            busy = busy || (QGuiApplication::overrideCursor() &&
                            QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor);
            if (!shownWindows<QProgressDialog>().isEmpty())
                seen = true;
        });
        watch.start(20);
        std::optional<backup::Made> made;
        const QString why = backup::runBusy(nullptr, u"Sandaran sedang dibuat..."_s,
                                            [&](const backup::Progress& progress) {
                                                backup::Options o;
                                                o.progress = progress;
                                                // The copy waits, as a large one would, until its
                                                // window has been seen.
                                                o.afterWrite = [&](const QString&) {
                                                    for (int i = 0; i < 1000 && !seen; ++i)
                                                        QThread::msleep(10);
                                                };
                                                QString error;
                                                made = backup::make(db.path(), &error, o);
                                                return error;
                                            });
        watch.stop();
        QVERIFY2(made, qPrintable(why));
        QVERIFY(seen);
        QVERIFY(busy);
        QVERIFY(!QGuiApplication::overrideCursor());
        QVERIFY(shownWindows<QProgressDialog>().isEmpty());
    }
};

QTEST_MAIN(TestForm7)
#include "test_form7.moc"
