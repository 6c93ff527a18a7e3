#include "printing/recording_surface.h"
#include "settings/form4.h"
#include "store/engine/server.h"
#include "store/journal/journal.h"
#include "store/operations/cursor.h"
#include "store/operations/password.h"
#include "store/operations/settings.h"
#include "store/operations/users.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

// Lets the icon travel through a test column and QFETCH, which keep values by their meta type. The
// macro has to stand outside any namespace and before the first use.
Q_DECLARE_METATYPE(kelumbar::ui::Icon)

class TestForm4 : public QObject
{
    Q_OBJECT

    struct Settings
    {
        TestDb db;
        ScriptedDialogs dialogs;
        // Turns null by itself when the form is destroyed, which is how a test sees that the
        // window has closed; a plain pointer would be left dangling.
        QPointer<settings::Form4> form;
        // Counts how often the form asked its context for a surface to print on, so zero means
        // that printing was never begun.
        int prints = 0;

        // The password is put into the database as plain text, so the tests also cover the change
        // from a plain password to a hashed one.
        explicit Settings(const QString& password = u"rahsia"_s) : db(password) { open(); }
        // The form goes first, by hand: it holds a pointer to the dialogs and the path of the
        // database, and both are still alive at this point.
        ~Settings() { delete form; }
        // Shows a new form on the same database, which is how a test sees stored values read back.
        // The old form is deleted, not closed, so it raises no question about unsaved changes.
        void open()
        {
            delete form;
            ui::Context ctx{db.path(), &dialogs, [this](const QString&) {
                                ++prints;
                                return std::make_unique<printing::RecordingSurface>();
                            }};
            form = new settings::Form4(ctx);
            // A failed QVERIFY returns from open() only: the form then stays unshown and the test
            // that called goes on.
            QVERIFY(form->load());
            form->show();
        }
        // Widgets are looked up by object name, so a widget renamed in the form has to be renamed
        // in these tests too.
        QLineEdit* box(const QString& name) { return form->findChild<QLineEdit*>(name); }
        QComboBox* combo() { return form->findChild<QComboBox*>(u"Combo1"_s); }
        void press(const QString& name) { form->findChild<QPushButton*>(name)->click(); }
        QString harga(const QString& field) { return db.value(u"Harga"_s, field); }
        // A key of the settings beyond the Harga row as stored; empty when none is.
        QString tetapan(const QString& key)
        {
            // The keys and the values are read as two columns and matched by position. A missing
            // key has index -1, for which value() gives an empty string.
            const QStringList keys = db.column(u"tetapan"_s, u"kunci"_s);
            return db.column(u"tetapan"_s, u"nilai"_s).value(int(keys.indexOf(key)));
        }
    };

private Q_SLOTS:
    void showsTheStoredValues()
    {
        Settings w;
        w.db.setHarga(u"kiri"_s, 120);
        w.db.setHarga(u"atas"_s, -40);
        w.db.setHarga(u"jenis_kedudukan"_s, 2);
        // The first window was filled before these rows changed, and a form reads its values in
        // load(), so a new one is needed to show them.
        w.open();
        QCOMPARE(w.box(u"Text1"_s)->text(), u"120"_s);
        QCOMPARE(w.box(u"Text2"_s)->text(), u"-40"_s);
        QCOMPARE(w.combo()->currentText(), u"2"_s);
        QCOMPARE(w.box(u"Text3"_s)->text(), u"3"_s);
        QCOMPARE(w.combo()->count(), 2);
        QCOMPARE(w.combo()->itemText(0), u"1"_s);
        QCOMPARE(w.combo()->itemText(1), u"2"_s);
        QCOMPARE(w.combo()->accessibleName(), u"Jenis cetakan"_s);
        QCOMPARE(w.box(u"Text4"_s)->echoMode(), QLineEdit::Password);
        QCOMPARE(w.form->windowTitle(), u"Majlis Daerah Tembulor"_s);
    }

    void okStoresAndCloses()
    {
        Settings w;
        w.box(u"Text1"_s)->setText(u"150"_s);
        w.box(u"Text2"_s)->setText(u"-75"_s);
        w.combo()->setCurrentIndex(1);
        w.box(u"Text3"_s)->setText(u"4.50"_s);
        w.press(u"Command1"_s);
        // The form is not destroyed inside the click but once the event loop runs again, so the
        // check is repeated until the pointer clears.
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"kiri"_s), u"150"_s);
        QCOMPARE(w.harga(u"atas"_s), u"-75"_s);
        QCOMPARE(w.harga(u"jenis_kedudukan"_s), u"2"_s);
        // The charge is stored as it was typed, with its last zero, and not as a number written
        // anew.
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"4.50"_s);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    // The close box asks when anything changed: "Ya" stores as "Ok" does.
    void closeBoxStoresToo()
    {
        Settings w;
        w.box(u"Text2"_s)->setText(u"30"_s);
        // Answers are buttons by index, here 0 for "Ya". It is queued first because close() does
        // not return until the question has been answered.
        w.dialogs.pick(0);
        w.form->close();
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"atas"_s), u"30"_s);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].text, u"Simpan perubahan?"_s);
    }

    // What receipts print: the collecting officer and the revenue code, empty at first, stored
    // by "Ok" and by the close box with their entries.
    void receiptSettings_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Ok") << false;
        QTest::newRow("close box") << true;
    }
    void receiptSettings()
    {
        QFETCH(bool, closeBox);
        Settings w;
        auto* pegawai = w.box(u"Text8"_s);
        auto* kod = w.box(u"Text9"_s);
        QCOMPARE(pegawai->accessibleName(), u"Nama Pegawai Penerima"_s);
        QCOMPARE(kod->accessibleName(), u"Kod Hasil"_s);
        QCOMPARE(pegawai->text(), QString());
        QCOMPARE(kod->text(), QString());
        pegawai->setText(u"Siti binti Ahmad"_s);
        kod->setText(u"76101"_s);
        if (closeBox) {
            w.dialogs.pick(0); // "Simpan perubahan?" "Ya"
            w.form->close();
        } else {
            w.press(u"Command1"_s);
        }
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.dialogs.shown.size(), closeBox ? 1 : 0);
        // The dialogs shown so far are forgotten, so that the counts further down start from
        // nothing.
        w.dialogs.clear();
        kelumbar::store::Connection conn(w.db.path());
        QVERIFY(conn.open(nullptr));
        QCOMPARE(store::settings::value(conn.database(), u"pegawai_penerima"_s),
                 u"Siti binti Ahmad"_s);
        QCOMPARE(store::settings::value(conn.database(), u"kod_hasil"_s), u"76101"_s);
        // Each changed setting has its own journal entry, with the old value and then the new one.
        // A setting never stored before has an empty old value here.
        QCOMPARE(w.db.column(u"sejarah"_s, u"perubahan"_s),
                 (QStringList{u"{\"pegawai_penerima\":[\"\",\"Siti binti Ahmad\"]}"_s,
                              u"{\"kod_hasil\":[\"\",\"76101\"]}"_s}));
        // Shown again when the window opens; the code emptied, and nothing else, is stored.
        w.open();
        QCOMPARE(w.box(u"Text8"_s)->text(), u"Siti binti Ahmad"_s);
        QCOMPARE(w.box(u"Text9"_s)->text(), u"76101"_s);
        w.box(u"Text9"_s)->clear();
        w.dialogs.pick(0);
        w.form->close();
        QTRY_VERIFY(!w.form);
        // The fallback "?" tells an empty value that is stored from a key that has no row: the
        // second would give "?".
        QCOMPARE(store::settings::value(conn.database(), u"kod_hasil"_s, u"?"_s), QString());
        // Two entries from the first window and one for the emptied code. The officer's name was
        // shown again but not changed, so it adds none.
        QCOMPARE(w.db.count(u"sejarah"_s), 3);
        // Opened and closed without a change: no question, no entry.
        w.dialogs.clear();
        w.open();
        w.form->close();
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.db.count(u"sejarah"_s), 3);
        QVERIFY(w.dialogs.shown.isEmpty());
    }

    void refusedValues_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString kiri = u"Nilai \"Dari kiri\" mesti nombor bulat dari -9999 hingga 9999."_s;
        const QString atas = u"Nilai \"Dari atas\" mesti nombor bulat dari -9999 hingga 9999."_s;
        const QString caj = u"Nilai caj minimum mesti nombor, 0 atau lebih."_s;
        QTest::newRow("kiri letters") << u"Text1"_s << u"abc"_s << kiri;
        QTest::newRow("kiri fraction") << u"Text1"_s << u"1.5"_s << kiri;
        QTest::newRow("kiri too far") << u"Text1"_s << u"10000"_s << kiri;
        // An empty box is refused and not taken for 0, which would be within the range.
        QTest::newRow("kiri empty") << u"Text1"_s << QString() << kiri;
        QTest::newRow("atas too far") << u"Text2"_s << u"-10000"_s << atas;
        QTest::newRow("minimum letters") << u"Text3"_s << u"tiga"_s << caj;
        QTest::newRow("minimum negative") << u"Text3"_s << u"-1"_s << caj;
        QTest::newRow("minimum empty") << u"Text3"_s << QString() << caj;
    }
    void refusedValues()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, message);
        Settings w;
        w.box(u"Text2"_s)->setText(u"25"_s); // a good change beside the refused one
        // In the row for Text2 this replaces the 25 just typed, so that row has no good change
        // beside the refused one.
        w.box(box)->setText(text);
        // "Ok" and the printing button check the boxes alike, and each must give exactly one
        // notice and leave the window open.
        for (const QString& button : {u"Command1"_s, u"Command2"_s}) {
            w.dialogs.clear();
            w.press(button);
            QCOMPARE(w.dialogs.shown.size(), 1);
            QCOMPARE(w.dialogs.shown[0].text, message);
            QCOMPARE(w.dialogs.shown[0].title, u"Mesej"_s);
            QCOMPARE(w.dialogs.shown[0].icon, ui::Icon::Exclamation);
            QVERIFY(w.form && w.form->isVisible());
        }
        QCOMPARE(w.prints, 0); // a refused value prints nothing
        // The close box's "Ya" checks the same way and stays open.
        w.dialogs.clear();
        w.dialogs.pick(0);
        w.form->close();
        // The question comes first and the notice second, because the values are checked only
        // after "Ya".
        QCOMPARE(w.dialogs.shown.size(), 2);
        QCOMPARE(w.dialogs.shown[1].text, message);
        // A refusal stores nothing at all. If the boxes were written one by one as they passed,
        // the 25 in Text2 would already be in the table.
        QVERIFY(w.form && w.form->isVisible());
        // Nothing was stored, the good change neither.
        QCOMPARE(w.harga(u"atas"_s), u"0"_s);
        QCOMPARE(w.harga(u"kiri"_s), u"0"_s);
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"3"_s);
        QCOMPARE(w.box(box)->text(), text);
        // Mended, it is stored.
        w.box(box)->setText(box == u"Text3" ? u"2"_s : u"9999"_s);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        // When Text2 was the refused box, its mended 9999 has taken the place of the 25.
        QCOMPARE(w.harga(u"atas"_s), box == u"Text2" ? u"9999"_s : u"25"_s);
    }

    void passwordChange()
    {
        Settings w(u"Rahsia"_s);
        w.box(u"Text4"_s)->setText(u"rahsia"_s); // letter case counts
        w.box(u"Text5"_s)->setText(u"Baru-1"_s);
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Lama Salah"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QCOMPARE(w.db.value(u"password"_s, u"password"_s), u"Rahsia"_s);

        w.box(u"Text4"_s)->setText(u"Rahsia"_s);
        w.dialogs.type(u"Baru-1"_s); // typed again
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Baru Di Set"_s);
        QCOMPARE(w.dialogs.last().title, u"Mesej"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
        const QString stored = w.db.value(u"password"_s, u"password"_s);
        QVERIFY(store::isHashed(stored));
        QVERIFY(store::checkPassword(u"Baru-1"_s, stored));
        QVERIFY(!store::checkPassword(u"Rahsia"_s, stored));
        // Both boxes keep their texts; the hashed password is checked next time.
        QCOMPARE(w.box(u"Text5"_s)->text(), u"Baru-1"_s);
        w.box(u"Text4"_s)->setText(u"Baru-1"_s);
        w.box(u"Text5"_s)->setText(u"Ketiga"_s);
        w.dialogs.type(u"Ketiga"_s);
        w.press(u"Command3"_s);
        QCOMPARE(w.dialogs.last().text, u"Kata Laluan Baru Di Set"_s);
        QVERIFY(store::checkPassword(u"Ketiga"_s, w.db.value(u"password"_s, u"password"_s)));
        // The first user logs in with the password the office set, in a fresh connection.
        store::Connection fresh(w.db.path());
        QVERIFY(fresh.open(nullptr));
        QVERIFY(store::users::logIn(fresh, u"pentadbir"_s, u"Ketiga"_s).ok());
        QVERIFY(!store::users::logIn(fresh, u"pentadbir"_s, u"Rahsia"_s).ok());
    }

    // A new password is never empty and is typed a second time in a masked box; it is stored
    // only when both agree. A cancelled box stores nothing and says nothing.
    void newPasswordTypedTwice_data()
    {
        QTest::addColumn<QString>("lama");
        QTest::addColumn<QString>("baru");
        QTest::addColumn<bool>("asked");
        // QVariant(QString()) is valid and means that an empty text was entered, while QVariant()
        // is not valid and means a cancelled box. The first brings a notice, the second none.
        QTest::addColumn<QVariant>("again"); // no value: the box cancelled
        QTest::addColumn<QString>("notice");
        QTest::addColumn<ui::Icon>("icon");
        const QString differ = u"Kedua-dua kata laluan tidak sama. Sila cuba lagi."_s;
        QTest::newRow("both the same") << u"Lama"_s << u"Baru-1"_s << true << QVariant(u"Baru-1"_s)
                                       << u"Kata Laluan Baru Di Set"_s << ui::Icon::Information;
        QTest::newRow("a typo the second time")
            << u"Lama"_s << u"Baru-1"_s << true << QVariant(u"Baru-2"_s) << differ
            << ui::Icon::Exclamation;
        QTest::newRow("other letter case the second time")
            << u"Lama"_s << u"Baru-1"_s << true << QVariant(u"baru-1"_s) << differ
            << ui::Icon::Exclamation;
        QTest::newRow("empty the second time")
            << u"Lama"_s << u"Baru-1"_s << true << QVariant(QString()) << differ
            << ui::Icon::Exclamation;
        QTest::newRow("second box cancelled")
            << u"Lama"_s << u"Baru-1"_s << true << QVariant() << QString() << ui::Icon::None;
        QTest::newRow("empty new password")
            << u"Lama"_s << QString() << false << QVariant() << u"Kata laluan tidak boleh kosong."_s
            << ui::Icon::Exclamation;
        // Both boxes are wrong here, and the notice is about the old password, which shows that it
        // is checked before the new one is looked at.
        QTest::newRow("wrong old password first")
            << u"lama"_s << QString() << false << QVariant() << u"Kata Laluan Lama Salah"_s
            << ui::Icon::Critical;
    }
    void newPasswordTypedTwice()
    {
        QFETCH(QString, lama);
        QFETCH(QString, baru);
        QFETCH(bool, asked);
        QFETCH(QVariant, again);
        QFETCH(QString, notice);
        QFETCH(ui::Icon, icon);
        Settings w(u"Lama"_s);
        w.box(u"Text4"_s)->setText(lama);
        w.box(u"Text5"_s)->setText(baru);
        // A reply is queued only for the rows in which the second box is expected; the others must
        // end before it.
        if (asked)
            again.isValid() ? w.dialogs.type(again.toString()) : w.dialogs.cancel();
        w.press(u"Command3"_s);

        // The masked box and the notices are recorded in one list, so they are parted by kind
        // before each is counted.
        QList<ScriptedDialogs::Shown> inputs, notices;
        for (const auto& d : std::as_const(w.dialogs.shown))
            (d.kind == ScriptedDialogs::Kind::Input ? inputs : notices) << d;
        QCOMPARE(inputs.size(), asked ? 1 : 0);
        if (asked) {
            QCOMPARE(inputs[0].title, u"Set Kata Laluan"_s);
            QCOMPARE(inputs[0].text, u"Taip kata laluan baru sekali lagi:"_s);
            QVERIFY(inputs[0].secret);
        }
        QCOMPARE(notices.size(), notice.isEmpty() ? 0 : 1);
        if (!notice.isEmpty()) {
            QCOMPARE(notices[0].title, u"Mesej"_s);
            QCOMPARE(notices[0].text, notice);
            QCOMPARE(notices[0].icon, icon);
        }
        const QString stored = w.db.value(u"password"_s, u"password"_s);
        // The information icon stands for the rows that succeed. In the others the stored text
        // must still be the plain "Lama", neither replaced nor hashed.
        if (icon == ui::Icon::Information)
            QVERIFY(store::checkPassword(baru, stored) && !store::checkPassword(u"Lama"_s, stored));
        else
            QCOMPARE(stored, u"Lama"_s);
        QCOMPARE(w.box(u"Text4"_s)->text(), lama);
        QCOMPARE(w.box(u"Text5"_s)->text(), baru);
    }

    // The offsets are whole numbers of twips, as their boxes say: the unit stands beside each.
    void offsetsSayTheyAreInTwips()
    {
        Settings w;
        for (const QString& box : {u"Text1"_s, u"Text2"_s}) {
            // Both figures describe the same unit: 1,440 twips to the inch divided by 2.54
            // centimetres is 566.9, rounded to 567.
            QCOMPARE(w.box(box)->toolTip(),
                     u"Dalam twip: 1,440 twip satu inci, 567 twip satu sentimeter."_s);
            QCOMPARE(w.box(box)->accessibleDescription(), u"twip"_s);
            QLabel* unit = nullptr;
            // The unit label is found through its buddy, the box it belongs to, and so needs no
            // name of its own in this test.
            for (QLabel* l : w.form->findChildren<QLabel*>())
                if (l->buddy() == w.box(box))
                    unit = l;
            QVERIFY2(unit, qPrintable(box));
            QCOMPARE(unit->text(), u"twip"_s);
            QVERIFY(unit->isVisible());
            // Equal tops and a greater x put the unit on the box's line, to its right.
            QCOMPARE(unit->y(), w.box(box)->y());
            QVERIFY(unit->x() > w.box(box)->x());
        }
    }

    // "Batal" beside "Ok" closes without storing anything, whatever the boxes hold, a value
    // that cannot be stored too, and asks nothing.
    void batalClosesWithoutStoring_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("a good value") << u"Text1"_s << u"150"_s;
        QTest::newRow("a value that cannot be stored") << u"Text3"_s << u"tiga"_s;
        // 1 lies just below the lowest limit accepted, 2, so "Ok" would refuse it.
        QTest::newRow("a limit out of range") << u"Text10"_s << u"1"_s;
    }
    void batalClosesWithoutStoring()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        Settings w;
        auto* batal = w.form->findChild<QPushButton*>(u"Command7"_s);
        QVERIFY(batal);
        QCOMPARE(batal->text(), u"Batal"_s);
        auto* ok = w.form->findChild<QPushButton*>(u"Command1"_s);
        // y() is measured from the parent, so the two heights can be compared only because both
        // buttons have the same one.
        QCOMPARE(batal->parentWidget(), ok->parentWidget());
        QCOMPARE(batal->y(), ok->y()); // beside "Ok"
        w.box(u"Text2"_s)->setText(u"25"_s);
        w.box(u"Text8"_s)->setText(u"Siti"_s);
        w.box(box)->setText(text);
        batal->click();
        QTRY_VERIFY(!w.form);
        // Neither the question of the close box nor a notice about the refused value may appear,
        // since "Batal" skips both.
        QVERIFY(w.dialogs.shown.isEmpty());
        QCOMPARE(w.harga(u"atas"_s), u"0"_s);
        QCOMPARE(w.harga(u"kiri"_s), u"0"_s);
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"3"_s);
        // The settings beyond the Harga row have no row until one is stored, so an empty table
        // shows that the name typed in Text8 was dropped.
        QCOMPARE(w.db.count(u"tetapan"_s), 0);
        QCOMPARE(w.db.count(u"sejarah"_s), 0);
        // Opened again, the stored values.
        w.open();
        QCOMPARE(w.box(u"Text2"_s)->text(), u"0"_s);
        QCOMPARE(w.box(u"Text8"_s)->text(), QString());
    }

    // The close box asks "Simpan perubahan?" when anything changed: "Ya" as "Ok", "Tidak" as
    // "Batal", "Batal" (or the question closed) stays.
    void closeBoxAsks_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("answer"); // -1: the question closed
        QTest::addColumn<bool>("closed");
        QTest::addColumn<QString>("atas"); // as stored after
        QTest::addColumn<int>("questions");
        QTest::newRow("Ya") << u"Text2"_s << u"25"_s << 0 << true << u"25"_s << 1;
        QTest::newRow("Tidak") << u"Text2"_s << u"25"_s << 1 << true << u"0"_s << 1;
        QTest::newRow("Batal") << u"Text2"_s << u"25"_s << 2 << false << u"0"_s << 1;
        QTest::newRow("the question closed") << u"Text2"_s << u"25"_s << -1 << false << u"0"_s << 1;
        QTest::newRow("Tidak to a value that cannot be stored")
            << u"Text3"_s << u"tiga"_s << 1 << true << u"0"_s << 1;
        QTest::newRow("Ya to a value that cannot be stored: named")
            << u"Text3"_s << u"tiga"_s << 0 << false << u"0"_s << 2;
        QTest::newRow("the preview tick") << QString() << QString() << 1 << true << u"0"_s << 1;
        QTest::newRow("nothing changed") << u"Text2"_s << u"0"_s << 0 << true << u"0"_s << 0;
        QTest::newRow("the notices' box")
            << u"TextSelepas"_s << u"45"_s << 1 << true << u"0"_s << 1;
        QTest::newRow("the bank's group") << u"Text21"_s << u"12345"_s << 1 << true << u"0"_s << 1;
    }
    void closeBoxAsks() { closeAndCheck(false); }

    // Escape closes the window as the close box does, with the keyboard wherever it is on it:
    // nothing changed, it closes without a question; anything changed, it asks "Simpan
    // perubahan?", whose "Tidak" closes as "Batal" does, storing nothing.
    void escapeAsksAsTheCloseBox_data() { closeBoxAsks_data(); }
    void escapeAsksAsTheCloseBox() { closeAndCheck(true); }

private:
    void closeAndCheck(bool escape)
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(int, answer);
        QFETCH(bool, closed);
        QFETCH(QString, atas);
        QFETCH(int, questions);
        Settings w;
        if (box.isEmpty())
            w.form->findChild<QCheckBox*>(u"Check1"_s)->setChecked(true);
        else
            w.box(box)->setText(text);
        if (answer >= 0)
            w.dialogs.pick(answer);
        if (escape) {
            w.form->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(w.form));
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus && w.form->isAncestorOf(focus));
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            w.form->close();
        }
        if (closed)
            QTRY_VERIFY(!w.form);
        else
            QVERIFY(w.form && w.form->isVisible());
        QCOMPARE(w.dialogs.shown.size(), questions);
        if (questions > 0) {
            const auto& asked = w.dialogs.shown[0];
            QCOMPARE(asked.kind, ScriptedDialogs::Kind::Choice);
            QCOMPARE(asked.title, u"Tetapan Nilai Sistem"_s);
            QCOMPARE(asked.text, u"Simpan perubahan?"_s);
            QCOMPARE(asked.buttons, (QStringList{u"Ya"_s, u"Tidak"_s, u"Batal"_s}));
        }
        if (questions > 1)
            QCOMPARE(w.dialogs.shown[1].text, u"Nilai caj minimum mesti nombor, 0 atau lebih."_s);
        QCOMPARE(w.harga(u"atas"_s), atas);
        QCOMPARE(w.harga(u"kadar_tetap"_s), u"3"_s);
        if (box.isEmpty())
            QCOMPARE(w.tetapan(u"pratonton"_s), QString());
        // A window that stays keeps what was typed; its "Batal" closes it all the same.
        if (!closed) {
            if (!box.isEmpty())
                QCOMPARE(w.box(box)->text(), text);
            w.form->findChild<QPushButton*>(u"Command7"_s)->click();
            QTRY_VERIFY(!w.form);
            QCOMPARE(w.harga(u"atas"_s), atas);
        }
    }

private Q_SLOTS:

    void pilihanShowsTheAboutBox()
    {
        Settings w;
        // The about box is recorded in the same list as the notices, so its title tells them
        // apart.
        w.press(u"Command4"_s);
        QCOMPARE(w.dialogs.last().title, u"Tentang Kami"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Information);
    }

    // The limits of the reading checks, N and D: shown with their labels, defaults 3 and 45.
    void limitsShown()
    {
        Settings w;
        QCOMPARE(w.box(u"Text10"_s)->text(), u"3"_s);
        QCOMPARE(w.box(u"Text11"_s)->text(), u"45"_s);
        QCOMPARE(w.box(u"Text10"_s)->accessibleName(), u"Had kegunaan luar biasa (kali)"_s);
        QCOMPARE(w.box(u"Text11"_s)->accessibleName(), u"Had hari bacaan"_s);
        QCOMPARE(w.form->findChild<QLabel*>(u"Label13"_s)->text(),
                 u"Had kegunaan luar biasa (kali)"_s);
        QCOMPARE(w.form->findChild<QLabel*>(u"Label14"_s)->text(), u"Had hari bacaan"_s);
        // The rows are written straight into the table, past the form, so the values shown next
        // can only come from loading it.
        w.db.exec(
            u"INSERT INTO tetapan (kunci, nilai) VALUES ('had_kegunaan', '5'), ('had_hari', '30')"_s);
        w.open();
        QCOMPARE(w.box(u"Text10"_s)->text(), u"5"_s);
        QCOMPARE(w.box(u"Text11"_s)->text(), u"30"_s);
    }

    // "Ok" and the close box store them like the other settings, each change journalled; an
    // unchanged limit is not written.
    void limitsStored_data()
    {
        QTest::addColumn<bool>("closeBox");
        QTest::newRow("Ok") << false;
        QTest::newRow("close box") << true;
    }
    void limitsStored()
    {
        QFETCH(bool, closeBox);
        Settings w;
        // The blanks around the number are dropped before it is stored, so the table and the
        // journal both hold "4".
        w.box(u"Text10"_s)->setText(u" 4 "_s);
        if (closeBox) {
            w.dialogs.pick(0); // "Simpan perubahan?" "Ya"
            w.form->close();
        } else {
            w.press(u"Command1"_s);
        }
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.dialogs.shown.size(), closeBox ? 1 : 0);
        QCOMPARE(w.tetapan(u"had_kegunaan"_s), u"4"_s);
        QCOMPARE(w.tetapan(u"had_hari"_s), QString()); // the default, never written
        // The limit had no row yet, so the journal names the default in force, 3, as its old
        // value.
        QCOMPARE(w.db.column(u"sejarah"_s, u"perubahan"_s),
                 QStringList{u"{\"had_kegunaan\":[\"3\",\"4\"]}"_s});

        w.open();
        QCOMPARE(w.box(u"Text10"_s)->text(), u"4"_s);
        w.box(u"Text11"_s)->setText(u"60"_s);
        // One change goes to the settings table and one to the Harga row, so that a single "Ok"
        // has to store both.
        w.box(u"Text1"_s)->setText(u"15"_s);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.tetapan(u"had_hari"_s), u"60"_s);
        QCOMPARE(w.harga(u"kiri"_s), u"15"_s);
        // Three entries over the two windows: one limit, the other limit and the left offset. They
        // share one kind although they are kept in different tables.
        QCOMPARE(w.db.column(u"sejarah"_s, u"jenis"_s), QStringList(3, u"Tetapan"_s));
    }

    // Refused like the other boxes: a notice, the window stays, nothing is stored.
    void limitsRefused_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        // The value put in afterwards, which must be accepted. Several stand right beside the
        // refused one: 1 and 2, 1001 and 1000, 0 and 1, 3651 and 3650.
        QTest::addColumn<QString>("good");
        const QString n = u"Text10"_s, d = u"Text11"_s;
        QTest::newRow("N 1") << n << u"1"_s << u"2"_s;
        QTest::newRow("N 0") << n << u"0"_s << u"1000"_s;
        QTest::newRow("N 1001") << n << u"1001"_s << u"1000"_s;
        QTest::newRow("N a fraction") << n << u"2.5"_s << u"2"_s;
        QTest::newRow("N letters") << n << u"tiga"_s << u"3"_s;
        QTest::newRow("N empty") << n << QString() << u"3"_s;
        QTest::newRow("D 0") << d << u"0"_s << u"1"_s;
        QTest::newRow("D negative") << d << u"-45"_s << u"45"_s;
        QTest::newRow("D 3651") << d << u"3651"_s << u"3650"_s;
        QTest::newRow("D a fraction") << d << u"1.5"_s << u"1"_s;
        QTest::newRow("D empty") << d << QString() << u"30"_s;
    }
    void limitsRefused()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, good);
        const QString message =
            box == u"Text10"
                ? u"Nilai \"Had kegunaan luar biasa (kali)\" mesti nombor bulat dari 2 hingga 1000."_s
                : u"Nilai \"Had hari bacaan\" mesti nombor bulat dari 1 hingga 3650."_s;
        Settings w;
        w.box(u"Text2"_s)->setText(u"25"_s); // a good change beside the refused one
        w.box(box)->setText(text);
        // An empty name stands for the close box, which has no button to press in this loop.
        for (const QString& button : {u"Command1"_s, u"Command2"_s, QString()}) {
            w.dialogs.clear();
            if (button.isEmpty()) {
                w.dialogs.pick(0); // "Simpan perubahan?" "Ya"
                w.form->close();
            } else {
                w.press(button);
            }
            // The close box shows its question before the notice, a button only the notice.
            QCOMPARE(w.dialogs.shown.size(), button.isEmpty() ? 2 : 1);
            QCOMPARE(w.dialogs.shown.last().text, message);
            QCOMPARE(w.dialogs.shown.last().icon, ui::Icon::Exclamation);
            QVERIFY(w.form && w.form->isVisible());
        }
        QCOMPARE(w.prints, 0);
        QCOMPARE(w.db.count(u"tetapan"_s), 0);
        QCOMPARE(w.harga(u"atas"_s), u"0"_s);
        QCOMPARE(w.box(box)->text(), text);
        w.box(box)->setText(good);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"atas"_s), u"25"_s);
        const QString key = box == u"Text10" ? u"had_kegunaan"_s : u"had_hari"_s;
        // A mended value equal to the default is no change and leaves no row. Thus 3 for the first
        // limit or 45 for the second reads back as empty, while 1000 or 30 is found in the table.
        QCOMPARE(w.tetapan(key), good == (box == u"Text10" ? u"3" : u"45") ? QString() : good);
    }

    void failedStoreKeepsTheWindowOpen()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: the database file moved aside.");
        Settings w;
        w.box(u"Text1"_s)->setText(u"55"_s);
        const QString aside = w.db.path() + u".aside"_s;
        // With the file away from its path the store has to fail, while the form and what was
        // typed in it stay as they are.
        QVERIFY(QFile::rename(w.db.path(), aside));
        w.press(u"Command1"_s);
        QCOMPARE(w.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY(w.dialogs.last().text.contains(u"tidak dapat disimpan"_s));
        QVERIFY(w.form && w.form->isVisible());
        // "Ya" must not close the window after a failed store, or the typed value would be lost
        // with it.
        w.dialogs.pick(0); // "Simpan perubahan?" "Ya": fails the same way
        w.form->close();
        QVERIFY(w.form && w.form->isVisible());
        QVERIFY(QFile::rename(aside, w.db.path()));
        // The box still holds 55, so once the file is back a plain "Ok" stores it without typing
        // it again.
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.harga(u"kiri"_s), u"55"_s);
    }

    // The system values changed in another window since this one showed them: "Ok" stores none
    // of what was typed over them, shows the values as stored, repeats what was typed, and stores
    // it once typed again.
    void changedElsewhereIsNotOverwritten()
    {
        Settings a, b;
        // Only the dialogs and the form pointer of b are used from here on. Its first form was on
        // b's own database, so it is replaced by one on a's, with no way to print because nothing
        // here does.
        delete b.form; // b's window on a's database
        ui::Context ctx{a.db.path(), &b.dialogs, {}};
        b.form = new settings::Form4(ctx);
        QVERIFY(b.form->load());
        b.form->show();
        // b has already loaded the charge as 3, so this change makes what b shows out of date.
        a.box(u"Text3"_s)->setText(u"4.50"_s);
        a.press(u"Command1"_s);
        QTRY_VERIFY(!a.form);
        QCOMPARE(a.harga(u"kadar_tetap"_s), u"4.50"_s);

        // b changes the offset, not the charge that a changed, and is refused all the same: the
        // values are guarded together and not box by box.
        b.box(u"Text1"_s)->setText(u"150"_s);
        b.press(u"Command1"_s);
        QVERIFY(b.form && b.form->isVisible());
        QCOMPARE(b.dialogs.last().icon, ui::Icon::Exclamation);
        QCOMPARE(b.dialogs.last().text,
                 u"Tetapan sistem telah diubah di tetingkap lain sejak ia dipaparkan.\r\n"
                 "Yang ditaip tidak disimpan: Dari kiri \"150\""_s);
        QCOMPARE(b.box(u"Text3"_s)->text(), u"4.50"_s);
        // The typed 150 is gone from the box and is named only in the notice, so it has to be
        // typed again on top of the fresh values.
        QCOMPARE(b.box(u"Text1"_s)->text(), u"0"_s);
        QCOMPARE(a.harga(u"kiri"_s), u"0"_s);
        QCOMPARE(a.harga(u"kadar_tetap"_s), u"4.50"_s);

        b.box(u"Text1"_s)->setText(u"150"_s);
        // The refusal loaded the present values, so this "Ok" starts from them and a's 4.50 is
        // kept beside the new offset.
        b.press(u"Command1"_s);
        QTRY_VERIFY(!b.form);
        QCOMPARE(a.harga(u"kiri"_s), u"150"_s);
        QCOMPARE(a.harga(u"kadar_tetap"_s), u"4.50"_s);
    }

    // On a server the change of another counter is named: its kind, its counter and its time.
    void changedAtAnotherCounterIsNamed()
    {
        if (!TestDb::onServer())
            QSKIP("Only on a server: the file has one counter.");
        Settings w;
        auto other = store::serverAt(w.db.path());
        QVERIFY(other);
        // The same database under another counter's name, so that the change made below is
        // recorded as coming from there.
        other->counter = u"Kaunter 2"_s;
        {
            // The window is already open and has loaded its values, so this change comes in behind
            // it. The braces end the cursor before the window tries to store.
            store::Cursor c(store::locationOf(*other), store::harga());
            QVERIFY(c.open());
            c.Edit();
            c.setField(u"kadar_tetap"_s, u"5.00"_s);
            QVERIFY2(c.Update(), qPrintable(c.lastError()));
        }
        w.box(u"Text1"_s)->setText(u"10"_s);
        w.press(u"Command1"_s);
        QVERIFY(w.form && w.form->isVisible());
        const QString said = w.dialogs.last().text;
        // The time of the change stands between the two parts and differs on each run, so only the
        // beginning and the end of the text are compared.
        QVERIFY2(said.startsWith(
                     u"Tetapan sistem telah diubah di kaunter lain sejak ia "
                     "dipaparkan.\r\nPerubahan itu: Caj minimum di kaunter Kaunter 2 pada "_s),
                 qPrintable(said));
        QVERIFY(said.endsWith(u"Yang ditaip tidak disimpan: Dari kiri \"10\""_s));
        // The other counter's charge is shown at once, and the offset typed here has not reached
        // the table.
        QCOMPARE(w.box(u"Text3"_s)->text(), u"5.00"_s);
        QCOMPARE(w.harga(u"kiri"_s), u"0"_s);
    }
};

QTEST_MAIN(TestForm4)
#include "test_form4.moc"
