// Every box that a step reads as a number, on every action that reads it, with texts that
// are no number: each gives the notice that names the box and changes nothing in the
// database; the entry stays open when that box is open for typing, else it closes as its
// cancel does.
#include "accounts/screen.h"
#include "settings/form4.h"
#include "store/figures/numbers.h"
#include "store/schema/schema.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;
using kelumbar::ui::Icon;

namespace {

QStringList badTexts()
{
    return {u""_s,
            u" "_s,
            u"abc"_s,
            u"1.2.3"_s,
            u"--5"_s,
            u"1,2,3.4.5"_s,
            u"1e400"_s,
            u"NaN"_s,
            u"inf"_s,
            QString(10000, u'7'),
            u"\u0661\u0662\u0663"_s};
}

const char* textName(const QString& t)
{
    static QByteArray keep;
    keep = t.size() > 20 ? QByteArray("10,000 characters")
                         : (t.isEmpty() ? QByteArray("empty") : t.toUtf8());
    return keep.constData();
}

QStringList storedRow(const Screen& s)
{
    QStringList out;
    for (const auto& f : kelumbar::store::bilAir().fields)
        out << s.stored(f.name);
    return out;
}

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // action: the button of the step; typed: the box the operator types the text into (0:
    // none, the text is stored in `field` before the screen opens); ticks for "Simpan";
    // label: the box the notice names.
    void accountScreen_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("ticks");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("text");
        struct Row
        {
            const char* name;
            QString action;
            int typed;
            QString field, ticks, label;
        };
        const QList<Row> rows{
            {"reading, typed reading", u"Command1"_s, 9, {}, {}, u"Bacaan Semasa"_s},
            {"reading, previous reading",
             u"Command1"_s,
             0,
             u"Bacaan_semasa"_s,
             {},
             u"Bacaan Dahulu"_s},
            {"reading, price", u"Command1"_s, 0, u"harga"_s, {}, u"Caj Harga"_s},
            {"reading, old total",
             u"Command1"_s,
             0,
             u"Jumlah_perlu_bayar"_s,
             {},
             u"Jumlah perlu bayar"_s},
            {"fixed bill, typed bill", u"Command4"_s, 14, {}, {}, u"Bil Semasa"_s},
            {"fixed bill, other charges", u"Command4"_s, 0, u"lain_lain"_s, {}, u"Lain-lain"_s},
            {"fixed bill, old total",
             u"Command4"_s,
             0,
             u"Jumlah_perlu_bayar"_s,
             {},
             u"Jumlah perlu bayar"_s},
            {"payment, typed amount", u"Command2"_s, 18, {}, {}, u"Jumlah Dibayar"_s},
            {"payment, total",
             u"Command2"_s,
             0,
             u"Jumlah_perlu_bayar"_s,
             {},
             u"Jumlah perlu bayar"_s},
            {"price, typed price", u"Command12"_s, 12, {}, {}, u"Caj Harga"_s},
            {"price, stored price", u"Command12"_s, 0, u"harga"_s, {}, u"Caj Harga"_s},
            {"price, usage", u"Command12"_s, 0, u"kegunaan"_s, {}, u"Caj Kadar"_s},
            {"price, bill", u"Command12"_s, 0, u"Bil_semasa"_s, {}, u"Bil Semasa"_s},
            {"price, arrears", u"Command12"_s, 0, u"Tunggakan"_s, {}, u"Tunggakan"_s},
            {"price, other charges", u"Command12"_s, 0, u"lain_lain"_s, {}, u"Lain-lain"_s},
            {"save, current reading", u"Command5"_s, 9, {}, u"123"_s, u"Bacaan Semasa"_s},
            {"save, previous reading", u"Command5"_s, 8, {}, u"123"_s, u"Bacaan Dahulu"_s},
            {"save, price", u"Command5"_s, 12, {}, u"23"_s, u"Caj Harga"_s},
            {"save, usage for the charge", u"Command5"_s, 11, {}, u"2"_s, u"Caj Kadar"_s},
            {"save, bill", u"Command5"_s, 14, {}, u"3"_s, u"Bil Semasa"_s},
            {"save, arrears", u"Command5"_s, 15, {}, u"3"_s, u"Tunggakan"_s},
            {"save, other charges", u"Command5"_s, 16, {}, u"3"_s, u"Lain-lain"_s},
        };
        for (const Row& r : rows)
            for (const QString& t : badTexts())
                QTest::addRow("%s: %s", r.name, textName(t))
                    << r.action << r.typed << r.field << r.ticks << r.label << t;
    }
    void accountScreen()
    {
        QFETCH(QString, action);
        QFETCH(int, typed);
        QFETCH(QString, field);
        QFETCH(QString, ticks);
        QFETCH(QString, label);
        QFETCH(QString, text);
        Screen s;
        auto a = account(u"Ali"_s);
        if (!field.isEmpty())
            a[field] = text;
        s.db.addAccount(a);
        QVERIFY(s.open());
        const QStringList before = storedRow(s);
        const QString idle = s.button(action)->text();

        // Open the entry. The reading, fixed bill and payment ask first; the price opens at once.
        const bool asks = action == u"Command1" || action == u"Command4" || action == u"Command2";
        if (asks)
            s.d.yes();
        s.click(action);
        const bool refusedAtOpening = action == u"Command12" && field == u"harga";
        if (!refusedAtOpening) {
            QVERIFY2(s.button(action)->text() != idle, "the entry did not open");
            if (typed)
                s.box(typed)->setText(text);
            else if (action == u"Command1") // a good reading, so that the step reads the rest
                s.box(9)->setText(u"154"_s);
            else if (action == u"Command2")
                s.box(18)->setText(u"40"_s);
            for (const QChar c : ticks)
                s.check(c.digitValue())->setChecked(true);
            // An empty typed reading, bill or amount is the way back without a question.
            const bool cancels = typed && asks && text.isEmpty();
            if (asks && !cancels)
                s.d.yes();
            s.d.shown.clear();
            s.click(action);
            if (cancels) {
                QCOMPARE(s.button(action)->text(), idle);
                QVERIFY(s.d.shown.isEmpty());
                QVERIFY(s.button(u"Command15"_s)->isEnabled());
                QCOMPARE(storedRow(s), before);
                return;
            }
        }
        // The notice names the box, and the step waits for a correction.
        QVERIFY(!s.d.shown.isEmpty());
        const auto notice = s.d.shown.last();
        QCOMPARE(notice.kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(notice.title, u"Mesej"_s);
        QCOMPARE(notice.icon, Icon::Exclamation);
        const bool tooLarge = kelumbar::numbers::tooLargeForDouble(text);
        const QString why = tooLarge ? u"terlalu besar"_s : u"bukan nombor"_s;
        // An amount the clerk types that is too large is refused as an amount.
        const bool typedAmount =
            (action == u"Command4" && typed == 14) || (action == u"Command2" && typed == 18);
        const QString said = typedAmount && tooLarge
                                 ? u"Amaun terlalu besar."_s
                                 : u"Nilai dalam ruangan %1 %2."_s.arg(label, why);
        if (action == u"Command12" && (field == u"harga" || typed == 12) &&
            !tooLarge) // and how to go on
            QVERIFY2(notice.text.startsWith(said + u' ') &&
                         notice.text.contains(refusedAtOpening ? u"\"Kemaskini\""_s : u"Escape"_s),
                     qPrintable(notice.text));
        else
            QCOMPARE(notice.text, said);
        if (refusedAtOpening || !typed)
            QCOMPARE(s.button(action)->text(), idle); // nothing to mend there: closed
        else
            QVERIFY(s.button(action)->text() != idle); // still open
        // Nothing was stored, not even after the window lets go of the row.
        QCOMPARE(storedRow(s), before);
        QCOMPARE(s.d.unanswered, 0);
    }

    void minimumChargePrompt_data()
    {
        QTest::addColumn<QString>("text");
        for (const QString& t : badTexts())
            QTest::newRow(textName(t)) << t;
    }
    void minimumChargePrompt()
    {
        QFETCH(QString, text);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.type(text);
        QTest::mouseDClick(s.label(u"Label12"_s), Qt::LeftButton);
        QCOMPARE(s.db.value(u"Harga"_s, u"kadar_tetap"_s), u"3"_s);
        if (text.isEmpty()) { // an empty answer keeps the old value without a word
            QCOMPARE(s.d.shown.size(), 1);
            return;
        }
        QCOMPARE(s.d.shown.size(), 2);
        QCOMPARE(s.d.shown[1].title, u"Mesej"_s);
        QCOMPARE(s.d.shown[1].icon, Icon::Exclamation);
        QCOMPARE(s.d.shown[1].text, u"Nilai caj minimum mesti nombor, 0 atau lebih."_s);
    }

    void settingsWindow_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        for (const QString& box : {u"Text1"_s, u"Text2"_s, u"Text3"_s})
            for (const QString& t : badTexts())
                QTest::addRow("%s: %s", qPrintable(box), textName(t)) << box << t;
    }
    void settingsWindow()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        TestDb db;
        ScriptedDialogs d;
        kelumbar::settings::Form4 w(kelumbar::ui::Context{db.path(), &d, {}});
        QVERIFY(w.load());
        w.show();
        w.findChild<QLineEdit*>(box)->setText(text);
        w.findChild<QPushButton*>(u"Command1"_s)->click();
        QCOMPARE(d.shown.size(), 1);
        QCOMPARE(d.shown[0].icon, Icon::Exclamation);
        QVERIFY(d.shown[0].text.startsWith(u"Nilai "_s));
        QVERIFY(w.isVisible());
        for (const auto* f : {u"kiri", u"atas"})
            QCOMPARE(db.value(u"Harga"_s, QString::fromUtf16(f)), u"0"_s);
        QCOMPARE(db.value(u"Harga"_s, u"kadar_tetap"_s), u"3"_s);
        QCOMPARE(w.findChild<QLineEdit*>(box)->text(), text);
    }
};

QTEST_MAIN(TestBadInput)
#include "test_bad_input.moc"
