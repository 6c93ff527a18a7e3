// Not losing one's place between the windows of the running program: the account screen shown
// again through the main menu keeps its account, and an account named in "Semakan Sebelum
// Cetak" is shown on the account screen by a double click, all through the menu of the program.
#include "accounts/screen.h"
#include "app/form1.h"
#include "app/windows.h"
#include "reports/form2.h"

#include <QApplication>
#include <QDialog>
#include <QTableView>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// As the system sends a double click: a click, then the second press as the double click.
void doubleClick(QTableView* view, int row)
{
    const QPoint at = view->visualRect(view->model()->index(row, 2)).center();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
}

// The login window with the program's own menu, unlocked, on a database of three accounts.
struct Program
{
    TestDb db;
    ScriptedDialogs d;
    printing::RecordingSurface paper;
    QPointer<app::Form1> menu;

    Program()
    {
        checks::setToday([] { return QDate(2026, 12, 22); });
        // Read this cycle; Chong's total is not arrears + bill, which the checks before a batch
        // name.
        const QMap<QString, QString> thisCycle{{u"Tarikh_bacaan_dahulu"_s, u"15/11/2026"_s},
                                               {u"Tarikh_bacaan_semasa"_s, u"15/12/2026"_s}};
        db.addAccount(account(u"Ali"_s, u"PASAR"_s, thisCycle));
        QMap<QString, QString> abu = thisCycle, chong = thisCycle;
        abu.insert(u"No"_s, u"13"_s);
        db.addAccount(account(u"Abu"_s, u"PASAR"_s, abu));
        chong.insert(u"No"_s, u"14"_s);
        chong.insert(u"Jumlah_perlu_bayar"_s, u"99.00"_s);
        db.addAccount(account(u"Chong"_s, u"TAMU"_s, chong));
    }
    ~Program()
    {
        QList<QPointer<QWidget>> made;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (qobject_cast<accounts::Form6*>(w) || qobject_cast<reports::Form2*>(w))
                made << w;
        for (const QPointer<QWidget>& w : made)
            delete w.data();
        delete menu;
        checks::setToday({});
    }
    bool open()
    {
        const ui::Context ctx{db.path(), &d,
                              [this](const QString& what) { return paper.job(what); }};
        menu = new app::Form1(ctx, app::windows(ctx));
        if (!menu->load())
            return false;
        menu->show();
        menu->findChild<QLineEdit*>(u"Text1"_s)->setText(u"rahsia"_s);
        menu->findChild<QPushButton*>(u"Command1"_s)->click();
        return menu->findChild<QPushButton*>(u"Command3"_s)->isEnabled();
    }
    void press(const QString& button) const { menu->findChild<QPushButton*>(button)->click(); }
    template <typename W> QList<W*> windows() const
    {
        QList<W*> out;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* form = qobject_cast<W*>(w); form && form->isVisible())
                out << form;
        return out;
    }
    // The name the account screen shows; empty when it is not open.
    QString shownName() const
    {
        const auto screens = windows<accounts::Form6>();
        return screens.size() == 1 ? screens[0]->findChild<QLineEdit*>(u"Text1"_s)->text()
                                   : QString();
    }
    // The menu window active, as the clerk goes back to it.
    bool backToTheMenu() const
    {
        menu->activateWindow();
        return QTest::qWaitForWindowActive(menu);
    }
};

} // namespace

class TestMenuPlaces : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Returning to the account screen through the main menu shows the account it showed.
    void accountScreenKeepsItsAccount()
    {
        Program p;
        QVERIFY(p.open());
        p.press(u"Command3"_s);
        QTRY_COMPARE(p.windows<accounts::Form6>().size(), 1);
        accounts::Form6* screen = p.windows<accounts::Form6>()[0];
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QCOMPARE(p.shownName(), u"Ali"_s);
        screen->findChild<QPushButton*>(u"Command15"_s)->click();
        screen->findChild<QPushButton*>(u"Command15"_s)->click();
        QCOMPARE(p.shownName(), u"Chong"_s);
        QVERIFY(p.backToTheMenu());
        p.press(u"Command3"_s);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QCOMPARE(p.windows<accounts::Form6>(), QList<accounts::Form6*>{screen});
        QCOMPARE(p.shownName(), u"Chong"_s);
        // As stored now: what another window stored since is shown.
        QVERIFY(p.backToTheMenu());
        p.db.exec(u"UPDATE bil_air SET Nama = 'Chong Wei' WHERE Nama = 'Chong'"_s);
        p.press(u"Command3"_s);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QTRY_COMPARE(p.shownName(), u"Chong Wei"_s);
    }

    // A double click on an account of "Semakan Sebelum Cetak" shows it on the account screen,
    // opened for it when it was not open; the menu then brings that same screen.
    void semakanShowsTheAccount()
    {
        Program p;
        QVERIFY(p.open());
        p.press(u"Command6"_s);
        QTRY_COMPARE(p.windows<reports::Form2>().size(), 1);
        reports::Form2* report = p.windows<reports::Form2>()[0];
        report->findChild<QComboBox*>(u"Combo1"_s)->setEditText(u"Semua"_s);
        report->findChild<QPushButton*>(u"Command1"_s)->click();
        report->findChild<QPushButton*>(u"Command7"_s)->click(); // "Semak"
        QDialog* list = report->findChild<QDialog*>(u"Semakan"_s);
        QVERIFY(list && list->isVisible());
        auto* view = list->findChild<QTableView*>(u"List1"_s);
        QCOMPARE(view->model()->rowCount(), 1);
        QCOMPARE(view->model()->index(0, 2).data().toString(), u"Chong"_s);
        QVERIFY(p.windows<accounts::Form6>().isEmpty());
        doubleClick(view, 0);
        QTRY_COMPARE(p.windows<accounts::Form6>().size(), 1);
        accounts::Form6* screen = p.windows<accounts::Form6>()[0];
        QCOMPARE(p.shownName(), u"Chong"_s);
        QCOMPARE(screen->findChild<QLineEdit*>(u"Text2"_s)->text(), u"14"_s);
        QVERIFY(list->isVisible()); // the list stays for the next account
        // The menu's button brings the same screen, on its account.
        QVERIFY(p.backToTheMenu());
        p.press(u"Command3"_s);
        QVERIFY(QTest::qWaitForWindowActive(screen));
        QCOMPARE(p.windows<accounts::Form6>(), QList<accounts::Form6*>{screen});
        QCOMPARE(p.shownName(), u"Chong"_s);
        QVERIFY(p.d.shown.isEmpty());
    }

    // While an entry is open on the account screen the account is not changed under it.
    void semakanWaitsForAnOpenEntry()
    {
        Program p;
        QVERIFY(p.open());
        p.press(u"Command3"_s);
        QTRY_COMPARE(p.windows<accounts::Form6>().size(), 1);
        accounts::Form6* screen = p.windows<accounts::Form6>()[0];
        p.d.yes();
        screen->findChild<QPushButton*>(u"Command1"_s)->click(); // "Bacaan Baru" open on Ali
        p.press(u"Command6"_s);
        QTRY_COMPARE(p.windows<reports::Form2>().size(), 1);
        reports::Form2* report = p.windows<reports::Form2>()[0];
        report->findChild<QComboBox*>(u"Combo1"_s)->setEditText(u"TAMU"_s);
        report->findChild<QPushButton*>(u"Command1"_s)->click();
        report->findChild<QPushButton*>(u"Command7"_s)->click();
        QDialog* list = report->findChild<QDialog*>(u"Semakan"_s);
        QVERIFY(list);
        auto* view = list->findChild<QTableView*>(u"List1"_s);
        doubleClick(view, 0);
        QTRY_COMPARE(p.d.last().text, u"Selesaikan atau batalkan kemasukan yang terbuka dahulu."_s);
        QCOMPARE(p.shownName(), u"Ali"_s);
        QCOMPARE(screen->findChild<QPushButton*>(u"Command1"_s)->text(), u"Ok"_s);
    }
};

QTEST_MAIN(TestMenuPlaces)
#include "test_menu_places.moc"
