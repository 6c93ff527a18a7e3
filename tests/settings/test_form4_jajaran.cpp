// The settings window's tick "Pratonton sebelum mencetak", stored as "Ok" stores the offsets,
// and "Jajaran (mm)": the distances by which the test page missed its place on the form turned
// into new offsets, shown, asked and stored.
#include "printing/recording_surface.h"
#include "settings/form4.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

// What one test works with: a database, scripted dialog answers, a recording printer and the
// window itself. The window is given the address of dialogs and a callback into printed, so the
// destructor deletes it before those members go.
struct Settings
{
    TestDb db;
    ScriptedDialogs dialogs;
    printing::RecordingSurface printed;
    // Becomes null once the window is destroyed, which is how the tests see that it has closed.
    QPointer<settings::Form4> form;

    // The offsets go into Harga before the window opens, because load() reads them from there.
    Settings(int kiri = 0, int atas = 0)
    {
        db.setHarga(u"kiri"_s, kiri);
        db.setHarga(u"atas"_s, atas);
        open();
    }
    ~Settings() { delete form; }
    void open()
    {
        // A second call opens a new window on the same database, so a test can check what the
        // previous window stored. Deleting a null pointer does nothing when that window has
        // already closed.
        delete form;
        form = new settings::Form4(
            ui::Context{db.path(), &dialogs, [this](const QString& w) { return printed.job(w); }});
        QVERIFY(form->load());
        form->show();
    }
    QLineEdit* box(const QString& name) const { return form->findChild<QLineEdit*>(name); }
    QCheckBox* tick() const { return form->findChild<QCheckBox*>(u"Check1"_s); }
    // click() runs the button's handler before it returns, so the answers to its dialogs must be
    // scripted before the press.
    void press(const QString& name) const { form->findChild<QPushButton*>(name)->click(); }
    QString harga(const QString& field) const { return db.value(u"Harga"_s, field); }
    // The preview setting as stored: its value, or nothing when never stored.
    QString stored() const
    {
        // Keys and values are read as two separate columns and paired by position, which relies on
        // both coming back in the same row order.
        const QStringList keys = db.column(u"tetapan"_s, u"kunci"_s);
        const qsizetype i = keys.indexOf(u"pratonton"_s);
        return i < 0 ? QString() : db.column(u"tetapan"_s, u"nilai"_s).value(i);
    }
};

} // namespace

class TestForm4Jajaran : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void tickUntickedInANewDatabase()
    {
        Settings w;
        QVERIFY(w.tick());
        QCOMPARE(w.tick()->text(), u"Pratonton sebelum mencetak"_s);
        QCOMPARE(w.tick()->accessibleName(), u"Pratonton sebelum mencetak"_s);
        QVERIFY(!w.tick()->isChecked());
        QVERIFY(w.stored().isEmpty());
        // Stored unchanged by "Ok": nothing written for it.
        w.press(u"Command1"_s);
        // QTRY_VERIFY keeps the event loop running until the window has been deleted.
        QTRY_VERIFY(!w.form);
        QVERIFY(w.stored().isEmpty());
    }

    // Ticked and stored by "Ok", by the close box and by "Cuba", whose test page it then previews.
    void tickStoredAsOkStores_data()
    {
        QTest::addColumn<QString>("how");
        // The value is the object name of the button to press; an empty one means closing the
        // window itself.
        QTest::newRow("Ok") << u"Command1"_s;
        QTest::newRow("close box") << QString();
    }
    void tickStoredAsOkStores()
    {
        QFETCH(QString, how);
        Settings w;
        // Counted first, so that the check below measures only the one entry this store adds.
        const int entries = w.db.count(u"sejarah"_s);
        w.tick()->setChecked(true);
        // The question comes up while close() is running, so its answer has to be waiting
        // beforehand.
        if (how.isEmpty())
            w.dialogs.pick(0); // "Simpan perubahan?" "Ya"
        // Both branches of the conditional need the same type: press() returns nothing, so the
        // bool from close() is cast to void.
        how.isEmpty() ? (void)w.form->close() : w.press(how);
        QTRY_VERIFY(!w.form);
        QCOMPARE(w.stored(), u"1"_s);
        QCOMPARE(w.db.count(u"sejarah"_s), entries + 1); // journalled
        w.open();
        QVERIFY(w.tick()->isChecked());
        w.tick()->setChecked(false);
        w.press(u"Command1"_s);
        QTRY_VERIFY(!w.form);
        // Unticking writes "0" and does not remove the row, so an untick can be told from a tick
        // that was never stored, which reads as empty.
        QCOMPARE(w.stored(), u"0"_s);
    }

    void cubaPreviewsOnceTicked()
    {
        Settings w(200, 100);
        w.tick()->setChecked(true);
        w.dialogs.preview(ui::PreviewChoice::Tutup);
        w.press(u"Command2"_s);
        // "Cuba" stores the tick before it prints, so the test page already goes to the preview,
        // though the window was opened with the tick off.
        QCOMPARE(w.stored(), u"1"_s);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::Preview);
        QCOMPARE(w.dialogs.shown[0].drawn.lines.size(), 5);
        QCOMPARE(w.dialogs.shown[0].drawn.lines[0].x, 1555.f);
        // Closing the preview with Tutup sends nothing to the printer.
        QVERIFY(w.printed.jobs.isEmpty());
    }

    // The new offsets shown and asked; "Ya" stores them as "Ok" does and the window stays.
    void jajarStoresTheNewOffsets_data()
    {
        QTest::addColumn<int>("kiri");
        QTest::addColumn<int>("atas");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("down");
        QTest::addColumn<int>("newKiri");
        QTest::addColumn<int>("newAtas");
        // A millimetre is about 56.7 offset units, and the miss is taken away from the offset: 2
        // mm is 113, so 200 becomes 87; 1.5 mm is 85, so 100 becomes 15.
        QTest::newRow("right and below") << 200 << 100 << u"2"_s << u"1.5"_s << 87 << 15;
        // A negative distance raises the offset: 0 + 57 across and 0 + 28 down, each rounded to a
        // whole unit.
        QTest::newRow("left and above") << 0 << 0 << u"-1"_s << u"-0.5"_s << 57 << 28;
        // 0.1 mm is 5.67 units, rounded to 6, so 50 becomes 44. The empty box counts as no
        // distance and leaves -40 as it was.
        QTest::newRow("only across") << 50 << -40 << u"0.1"_s << QString() << 44 << -40;
    }
    void jajarStoresTheNewOffsets()
    {
        QFETCH(int, kiri);
        QFETCH(int, atas);
        QFETCH(QString, right);
        QFETCH(QString, down);
        QFETCH(int, newKiri);
        QFETCH(int, newAtas);
        Settings w(kiri, atas);
        w.box(u"Text6"_s)->setText(right);
        w.box(u"Text7"_s)->setText(down);
        w.dialogs.yes();
        w.press(u"Command6"_s);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::Question);
        QCOMPARE(w.dialogs.shown[0].title, u"Jajaran (mm)"_s);
        QCOMPARE(
            w.dialogs.shown[0].text,
            u"Dari kiri : %1 (sekarang %2)\r\nDari atas : %3 (sekarang %4)\r\nSimpan kedudukan baharu ini?"_s
                .arg(newKiri)
                .arg(kiri)
                .arg(newAtas)
                .arg(atas));
        QCOMPARE(w.harga(u"kiri"_s), QString::number(newKiri));
        QCOMPARE(w.harga(u"atas"_s), QString::number(newAtas));
        QCOMPARE(w.box(u"Text1"_s)->text(), QString::number(newKiri));
        // The distance is used up once stored. Left in the box, a second press would take another
        // 113 from 87.
        QVERIFY(w.box(u"Text6"_s)->text().isEmpty());
        QVERIFY(w.form && w.form->isVisible());
    }

    void jajarAnsweredTidakChangesNothing()
    {
        Settings w(200, 100);
        w.box(u"Text6"_s)->setText(u"2"_s);
        w.dialogs.no();
        w.press(u"Command6"_s);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.harga(u"kiri"_s), u"200"_s);
        QCOMPARE(w.box(u"Text1"_s)->text(), u"200"_s);
        // The typed distance stays after "Tidak", so it can be corrected or tried again.
        QCOMPARE(w.box(u"Text6"_s)->text(), u"2"_s);
    }

    // Distances that are no millimetres, offsets that are refused, new offsets out of range:
    // a notice, no question, nothing stored.
    void jajarRefuses_data()
    {
        QTest::addColumn<QString>("kiriBox");
        QTest::addColumn<QString>("right");
        QTest::addColumn<QString>("says");
        QTest::newRow("two decimals") << u"200"_s << u"1.25"_s << u"satu tempat perpuluhan"_s;
        QTest::newRow("letters") << u"200"_s << u"dua"_s << u"satu tempat perpuluhan"_s;
        // The distance is good here, but the offset box holds no whole number, and the notice
        // names that box.
        QTest::newRow("offset refused") << u"12.5"_s << u"1"_s << u"Dari kiri"_s;
        // 9990 + 113 gives 10103, which is refused although both typed values can be read.
        QTest::newRow("out of range") << u"9990"_s << u"-2"_s << u"di luar julat"_s;
    }
    void jajarRefuses()
    {
        QFETCH(QString, kiriBox);
        QFETCH(QString, right);
        QFETCH(QString, says);
        Settings w(200, 100);
        w.box(u"Text1"_s)->setText(kiriBox);
        w.box(u"Text6"_s)->setText(right);
        // Should a question be asked in spite of the bad input, it would be answered "Ya" and the
        // checks on the kind of dialog and on the stored offsets would fail.
        w.dialogs.yes();
        w.press(u"Command6"_s);
        QCOMPARE(w.dialogs.shown.size(), 1);
        QCOMPARE(w.dialogs.shown[0].kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(w.dialogs.shown[0].icon, ui::Icon::Exclamation);
        QVERIFY2(w.dialogs.shown[0].text.contains(says), qPrintable(w.dialogs.shown[0].text));
        // The database keeps 200 even where the box shows another offset, since the refusal comes
        // before any store.
        QCOMPARE(w.harga(u"kiri"_s), u"200"_s);
        QCOMPARE(w.harga(u"atas"_s), u"100"_s);
    }

    void boxesNamed()
    {
        Settings w;
        QCOMPARE(w.box(u"Text6"_s)->accessibleName(), u"Ke kanan (mm)"_s);
        QCOMPARE(w.box(u"Text7"_s)->accessibleName(), u"Ke bawah (mm)"_s);
    }
};

// The tests show real widgets, so this main creates a full application object. The moc file is
// included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestForm4Jajaran)
#include "test_form4_jajaran.moc"
