#include "bank/ref1.h"
#include "screen.h"
#include "store/figures/numbers.h"
#include "store/schema/schema.h"

#include <QDate>

using namespace Qt::StringLiterals;
using Kind = ScriptedDialogs::Kind;
using kelumbar::ui::Icon;

namespace {

// Every stored field of one account row.
QStringList row(const Screen& s, int r)
{
    // The values come in the order of the schema's field list, and the expected lists below rely
    // on it: name, number and block first, then last payment and its date, the reading dates, the
    // readings, usage, price, bill, arrears, other charges, total, and JD and b at the end. A
    // field added to the schema or moved in it shifts every such list.
    QStringList out;
    for (const auto& f : kelumbar::store::bilAir().fields)
        out << s.stored(f.name, r);
    return out;
}

// Counts the dialogs that asked for Ya or Tidak and leaves out notices and input boxes. Tests use
// it to prove that a step was refused before it asked, or that it asked just once.
int questions(const ScriptedDialogs& d)
{
    int n = 0;
    // The comparison adds 1 when true and 0 when false.
    for (const auto& sh : d.shown)
        n += sh.kind == Kind::Question;
    return n;
}

// Enabled state of the controls butang switches, in its order.
QString buttons(const Screen& s)
{
    // Gives fourteen characters, thirteen for buttons and the last for the combo box. A place in
    // the text is not the button's number, because 8, 10 and 11 are left out: in "00000000100000"
    // the ninth character is Command12. Command10 is told apart, as "padam" in state().
    QString out;
    for (const auto* name :
         {u"Command1", u"Command2", u"Command3", u"Command4", u"Command5", u"Command6", u"Command7",
          u"Command9", u"Command12", u"Command13", u"Command14", u"Command15", u"Command16"})
        out += s.button(QString::fromUtf16(name))->isEnabled() ? u'1' : u'0';
    out += s.combo()->isEnabled() ? u'1' : u'0';
    return out;
}

// Boxes open for typing: "none", "all" or their numbers.
QString openBoxes(const Screen& s)
{
    // The numbers come in rising order, so a reading entry gives "7,9" whichever box was opened
    // first.
    QStringList open;
    for (int n = 1; n <= 19; ++n)
        if (s.box(n)->isEnabled())
            open << QString::number(n);
    return open.isEmpty() ? u"none"_s : open.size() == 19 ? u"all"_s : open.join(u',');
}

// Describes the window's mode in one line. The window must be shown first, because isVisible() is
// false for a child of a hidden window. A group of controls that is partly shown gives "mixed",
// which no expected text contains, so a half-switched mode fails the comparison.
QString state(const Screen& s)
{
    auto shown = [&](const QString& name) { return s.w->findChild<QWidget*>(name)->isVisible(); };
    const bool checks = shown(u"Check1"_s) && shown(u"Check2"_s) && shown(u"Check3"_s);
    const bool noChecks = !shown(u"Check1"_s) && !shown(u"Check2"_s) && !shown(u"Check3"_s);
    // The payment group is two labels and two boxes, and all four have to change together.
    const bool pay =
        shown(u"Label20"_s) && shown(u"Label21"_s) && shown(u"Text18"_s) && shown(u"Text19"_s);
    const bool noPay =
        !shown(u"Label20"_s) && !shown(u"Label21"_s) && !shown(u"Text18"_s) && !shown(u"Text19"_s);
    return u"boxes=%1 buttons=%2 padam=%3 checks=%4 pay=%5"_s.arg(
        openBoxes(s), buttons(s), s.button(u"Command10"_s)->isEnabled() ? u"1"_s : u"0"_s,
        checks     ? u"shown"_s
        : noChecks ? u"hidden"_s
                   : u"mixed"_s,
        pay     ? u"shown"_s
        : noPay ? u"hidden"_s
                : u"mixed"_s);
}

// The state at rest, which each finished, cancelled or deleted entry must come back to: no box
// open, all fourteen controls on, delete off, ticks hidden and payment shown. It holds with no
// account shown too.
const QString kBrowsing = u"boxes=none buttons=11111111111111 padam=0 checks=hidden pay=shown"_s;
const QString kTiadaAkaun = u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s;

} // namespace

class TestForm6 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Checks the window just after loading, before any click: title, fixed size, names for screen
    // readers and the first account's figures.
    void windowAsLoaded()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QCOMPARE(s.w->windowTitle(), u"Majlis Daerah Tembulor"_s);
        QVERIFY(!(s.w->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(s.w->windowFlags() & Qt::WindowMaximizeButtonHint));
        // Equal minimum and maximum sizes mean that the window cannot be resized.
        QCOMPARE(s.w->minimumSize(), s.w->maximumSize());
        QCOMPARE(s.label(u"Label22"_s)->text(), u"Maklumat Bil Pengguna"_s);
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.box(9)->accessibleName(), u"Bacaan Semasa"_s);
        QCOMPARE(s.box(11)->accessibleName(), u"Caj Kadar"_s);
        QCOMPARE(s.combo()->accessibleName(), u"Pergi Ke"_s);
        QCOMPARE(s.check(3)->accessibleName(), u"Kira Semula Jumlah"_s);
        QCOMPARE(s.check(1)->text(), u"Kira Semula"_s);
        // The account shows, and the charge box follows the bill.
        QCOMPARE(s.t(1), u"Ali"_s);
        // Boxes 10 and 11 both show the stored usage of 20.00, while box 13 repeats the bill of
        // 11.40 from box 14.
        QCOMPARE(s.t(10), u"20.00"_s);
        QCOMPARE(s.t(11), u"20.00"_s);
        QCOMPARE(s.t(13), u"11.40"_s);
        QCOMPARE(s.colour(9), QColor(255, 255, 255));
    }

    // Reading, bill and payment of one month, with what is stored after each.
    void wholeCycle()
    {
        // One account goes through the month in order, and each step starts from the figures the
        // one before it left: 25.00 owed, then 44.38 after the reading, then 4.38 after the
        // payment.
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QList<QColor> during;
        // The hook runs while a dialog is up. The colours must be caught there, since by the time
        // the click returns the boxes have already changed from red to green.
        s.d.onShow = [&](const ScriptedDialogs::Shown& sh) {
            if (sh.kind == Kind::Question && sh.title == u"Bacaan Baru")
                during = {s.colour(7), s.colour(9)};
        };
        // The answer has to be queued before the click, because the click returns only after the
        // question has been answered.
        s.d.yes();
        // The first click opens the entry and moves the last reading back: its date 01/11/2026
        // goes to box 6 and its figure 120 to box 8. Usage, charge and the new reading are left
        // empty.
        s.click(u"Command1"_s);
        QCOMPARE(s.d.last().title, u"Bacaan Baru"_s);
        QCOMPARE(s.d.last().text, u"Anda pasti?"_s);
        QCOMPARE(s.d.last().icon, Icon::None);
        QCOMPARE(during, (QList<QColor>{QColor(255, 0, 0), QColor(255, 0, 0)}));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        // Of the buttons only Command1 stays on, now captioned "Ok". The entry must be ended
        // through it before the clerk can move to another account.
        QCOMPARE(state(s), u"boxes=7,9 buttons=10000000000000 padam=0 checks=hidden pay=shown"_s);
        QCOMPARE(s.colour(7), QColor(0, 255, 0));
        QCOMPARE(s.colour(9), QColor(0, 255, 0));
        // The date starts as today's before any reading was typed, selected to be typed over.
        QCOMPARE((QStringList{s.t(6), s.t(7), s.t(8), s.t(9), s.t(10), s.t(11), s.t(13)}),
                 (QStringList{u"01/11/2026"_s, u"22/12/2026"_s, u"120"_s, {}, {}, {}, {}}));
        QCOMPARE(s.box(7)->selectedText(), u"22/12/2026"_s);

        s.type(9, u"154"_s);
        s.type(7, u"01/12/2026"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.d.last().text, u"Anda pasti dengan nilai yang telah dimasukkan?"_s);
        // The usage is 154 - 120 = 34.00 and the charge 34 x 0.57 = 19.38. The old total of 25.00
        // becomes the arrears, other charges are 0.00, and the new total is 19.38 + 25.00 = 44.38.
        QCOMPARE((QStringList{s.t(10), s.t(11), s.t(13), s.t(14), s.t(15), s.t(16), s.t(17)}),
                 (QStringList{u"34.00"_s, u"34.00"_s, u"19.38"_s, u"19.38"_s, u"25.00"_s, u"0.00"_s,
                              u"44.38"_s}));
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.colour(9), QColor(255, 255, 255));
        // The completed reading is stored at once, in the money format it shows.
        QCOMPARE(row(s, 0), (QStringList{u"Ali"_s, u"12"_s, u"Pasar"_s, u"10.00"_s, u"05/10/2026"_s,
                                         u"01/11/2026"_s, u"01/12/2026"_s, u"120"_s, u"154"_s,
                                         u"34.00"_s, u"0.57"_s, u"19.38"_s, u"25.00"_s, u"0.00"_s,
                                         u"44.38"_s, u"0.00"_s, u"0.00"_s}));

        // The bill of the new figures.
        s.d.yes();
        s.click(u"Command3"_s);
        // One document on the recording surface, and the last text drawn on it is the total of the
        // new reading, not the old 25.00.
        QCOMPARE(s.paper.documents.size(), 1);
        QCOMPARE(s.paper.documents[0].texts.last().joined(), u"44.38"_s);
        QCOMPARE(s.paper.documents[0].texts.last().x, 8360.f); // ends with the amounts, at 8960
        QCOMPARE(s.d.last().text, u"Bil untuk Ali dicetak"_s);

        // The payment.
        QString balanceAtNotice;
        // The balance in box 19 is back to 0.00 once the payment is done, so it is read while the
        // notice is still up.
        s.d.onShow = [&](const ScriptedDialogs::Shown& sh) {
            if (sh.text.startsWith(u"Telah Dibayar"))
                balanceAtNotice = s.t(19);
        };
        // Three answers in the order asked: open the payment, accept the amount, no receipt.
        s.d.yes().yes().no(); // no receipt printed
        s.click(u"Command2"_s);
        s.type(18, u"40"_s);
        s.click(u"Command2"_s);
        // 44.38 - 40 = 4.38.
        QCOMPARE(balanceAtNotice, u"4.38"_s);
        QCOMPARE(s.d.last().text,
                 u"Telah Dibayar. Cetak resit %1/000001?"_s.arg(QDate::currentDate().year()));
        // Still the one document from the bill: with the receipt refused, nothing more was drawn.
        QCOMPARE(s.paper.documents.size(), 1);
        // The payment is dated by the computer's clock. The fixed day in December that Screen sets
        // serves the reading dates and plays no part here.
        const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
        // The payment clears the bill and leaves 4.38 as both arrears and total. The 40.00 and
        // today's date become the last payment, while readings, usage and price stay as they were.
        QCOMPARE(row(s, 0),
                 (QStringList{u"Ali"_s, u"12"_s, u"Pasar"_s, u"40.00"_s, today, u"01/11/2026"_s,
                              u"01/12/2026"_s, u"120"_s, u"154"_s, u"34.00"_s, u"0.57"_s, u"0.00"_s,
                              u"4.38"_s, u"0.00"_s, u"4.38"_s, u"0.00"_s, u"0.00"_s}));
        QCOMPARE(s.d.unanswered, 0);
    }

    // Each total is the old total of 25.00, which becomes the arrears, plus the bill typed, plus
    // other charges of 5.00.
    void bilTetap_data()
    {
        QTest::addColumn<QString>("bill");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("total");
        QTest::newRow("25.00 + 10.00 + 5.00") << u"10"_s << u"10.00"_s << u"40.00"_s;
        // The minimum charge is for charges worked out from a reading. A bill typed by hand is
        // kept even below it: 25.00 + 1.50 + 5.00 = 31.50.
        QTest::newRow("1.50 under a minimum of 3 stays") << u"1.50"_s << u"1.50"_s << u"31.50"_s;
        // Zero is a real bill here and gives 25.00 + 0.00 + 5.00 = 30.00. In a payment, by
        // contrast, 0 cancels the entry.
        QTest::newRow("zero is billed") << u"0"_s << u"0.00"_s << u"30.00"_s;
    }
    // Opens the fixed bill, types it, confirms it, and then leaves the account to see what was
    // stored.
    void bilTetap()
    {
        QFETCH(QString, bill);
        QFETCH(QString, shown);
        QFETCH(QString, total);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"lain_lain"_s, u"5.00"_s}}));
        QVERIFY(s.open());
        QColor during;
        // Two questions come up. Only the colour at the first is wanted, and a QColor is invalid
        // until it has been set, so the check keeps the first one.
        s.d.onShow = [&](const ScriptedDialogs::Shown&) {
            if (!during.isValid())
                during = s.colour(14);
        };
        // One "Ya" opens the entry, the other accepts the amount at the second click.
        s.d.yes().yes();
        s.click(u"Command4"_s);
        QCOMPARE(s.d.last().title, u"Bil Tetap"_s);
        QCOMPARE(during, QColor(255, 0, 0));
        QCOMPARE(state(s), u"boxes=14 buttons=00010000000000 padam=0 checks=hidden pay=shown"_s);
        QCOMPARE(s.colour(14), QColor(0, 255, 0));
        s.type(14, bill);
        QCOMPARE(s.t(13), bill); // the charge box follows every keystroke
        s.click(u"Command4"_s);
        QCOMPARE((QStringList{s.t(13), s.t(14), s.t(15), s.t(16), s.t(17)}),
                 (QStringList{shown, shown, u"25.00"_s, u"5.00"_s, total}));
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.button(u"Command4"_s)->text(), u"Bil Tetap"_s);
        // Going to the last account, which is this one too, makes sure that the stored figures are
        // read after a move and not just after the entry.
        s.click(u"Command16"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), shown);
        QCOMPARE(s.stored(u"Tunggakan"_s), u"25.00"_s);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), total);
        // A fixed bill has no reading behind it, so the stored usage stays at 20.00.
        QCOMPARE(s.stored(u"kegunaan"_s), u"20.00"_s);
    }

    // The balance is the total less what was paid. Other charges of 2.00 are already inside the
    // total and must not be added again.
    void bayaran_data()
    {
        QTest::addColumn<QString>("payable");
        QTest::addColumn<QString>("paid");
        QTest::addColumn<QString>("balance");
        QTest::newRow("100 - 40") << u"100.00"_s << u"40"_s << u"60.00"_s;
        // Paying more than is owed is accepted: 30.00 - 50.00 leaves -20.00, carried on as a
        // credit.
        QTest::newRow("30 - 50") << u"30.00"_s << u"50.00"_s << u"-20.00"_s;
        QTest::newRow("paid in full") << u"30.00"_s << u"30"_s << u"0.00"_s;
    }
    // Checks the payment at three moments: while its questions are up, right after it, and in the
    // database once the account has been stepped away from.
    void bayaran()
    {
        QFETCH(QString, payable);
        QFETCH(QString, paid);
        QFETCH(QString, balance);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s,
                                {{u"Jumlah_perlu_bayar"_s, payable}, {u"lain_lain"_s, u"2.00"_s}}));
        QVERIFY(s.open());
        QString atNotice;
        QColor during;
        s.d.onShow = [&](const ScriptedDialogs::Shown& sh) {
            // The hook tells the closing notice from the earlier questions by its text. The first
            // of those gives the colour, the notice gives the balance.
            if (sh.text.startsWith(u"Telah Dibayar"))
                atNotice = s.t(19);
            else if (!during.isValid())
                during = s.colour(18);
        };
        s.d.yes().yes();
        s.click(u"Command2"_s);
        QCOMPARE(during, QColor(255, 0, 0));
        QCOMPARE(state(s), u"boxes=18 buttons=01000000000000 padam=0 checks=hidden pay=shown"_s);
        s.type(18, paid);
        s.click(u"Command2"_s);
        // The notice with the question of the receipt, in one box (answered Tidak: none is asked
        // for).
        QCOMPARE(s.d.shown.size(), 3);
        QCOMPARE(s.d.shown[2].text,
                 u"Telah Dibayar. Cetak resit %1/000001?"_s.arg(QDate::currentDate().year()));
        QCOMPARE(s.d.shown[2].icon, Icon::Information);
        QCOMPARE(s.d.shown[2].kind, Kind::Question);
        QCOMPARE(atNotice, balance);
        QCOMPARE(s.t(15), balance);
        QCOMPARE(s.t(17), balance);
        // The bill, other charges and both payment boxes go to zero; the balance lives on in boxes
        // 15 and 17 as arrears and total.
        for (int n : {13, 14, 16, 18, 19})
            QCOMPARE(s.t(n), u"0.00"_s);
        const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
        QCOMPARE(s.t(5), today);
        QCOMPARE(state(s), kBrowsing);
        s.click(u"Command14"_s);
        // The stored last payment must match box 4, whatever form the screen gave the amount.
        QCOMPARE(s.stored(u"BTRM"_s), s.t(4));
        QCOMPARE(s.stored(u"BTT"_s), today);
        QCOMPARE(s.stored(u"Tunggakan"_s), balance);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), balance);
        QCOMPARE(s.stored(u"JD"_s), u"0.00"_s);
        QCOMPARE(s.stored(u"b"_s), u"0.00"_s);
        QCOMPARE(s.stored(u"lain_lain"_s), u"0.00"_s);
    }

    // Every way back of the two-click actions puts the screen back as it was.
    void cancels_data()
    {
        // Each row is a way to give up: "Tidak" at the first question, nothing usable typed, or
        // "Tidak" at the second.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("first");    // answer to "Anda pasti?"
        QTest::addColumn<QString>("typed"); // "#": left as it is
        QTest::addColumn<int>("second");    // -1: no second question expected
        QTest::addColumn<QString>("caption");
        QTest::newRow("reading, first No")
            << u"Command1"_s << 9 << false << u"#"_s << -1 << u"Bacaan Baru"_s;
        // "#" is enough for the empty case, because the first click has already emptied box 9. The
        // fixed bill's box needs an empty text typed into it instead.
        QTest::newRow("reading, empty")
            << u"Command1"_s << 9 << true << u"#"_s << -1 << u"Bacaan Baru"_s;
        QTest::newRow("reading, second No")
            << u"Command1"_s << 9 << true << u"154"_s << 0 << u"Bacaan Baru"_s;
        QTest::newRow("fixed bill, first No")
            << u"Command4"_s << 14 << false << u"#"_s << -1 << u"Bil Tetap"_s;
        QTest::newRow("fixed bill, empty")
            << u"Command4"_s << 14 << true << u""_s << -1 << u"Bil Tetap"_s;
        QTest::newRow("fixed bill, second No")
            << u"Command4"_s << 14 << true << u"10"_s << 0 << u"Bil Tetap"_s;
        QTest::newRow("payment, first No")
            << u"Command2"_s << 18 << false << u"#"_s << -1 << u"Bayaran"_s;
        // The payment box opens at 0.00. Leaving it so, typing 0 and clearing it all count as
        // nothing paid, and the entry ends without a second question.
        QTest::newRow("payment, left at 0.00")
            << u"Command2"_s << 18 << true << u"#"_s << -1 << u"Bayaran"_s;
        QTest::newRow("payment, 0") << u"Command2"_s << 18 << true << u"0"_s << -1 << u"Bayaran"_s;
        QTest::newRow("payment, empty")
            << u"Command2"_s << 18 << true << u""_s << -1 << u"Bayaran"_s;
        QTest::newRow("payment, second No")
            << u"Command2"_s << 18 << true << u"40"_s << 0 << u"Bayaran"_s;
    }
    // Texts and stored fields are noted before the first click and must be the same at the end,
    // whichever way the entry was given up.
    void cancels()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(bool, first);
        QFETCH(QString, typed);
        QFETCH(int, second);
        QFETCH(QString, caption);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        const QStringList before = s.texts();
        const QStringList storedBefore = row(s, 0);
        first ? s.d.yes() : s.d.no();
        s.click(button);
        // After "Tidak" at the first question the entry never opened. A second click would ask
        // anew, so it is made only when the first answer was "Ya".
        if (first) {
            if (typed != u"#")
                s.type(box, typed);
            // Queued only when a second question is due; otherwise the answer would be left over
            // and the check on pending answers would fail.
            if (second == 0)
                s.d.no();
            s.click(button);
        }
        // One question when the first was refused or nothing usable was typed, two when the amount
        // reached its confirmation.
        QCOMPARE(questions(s.d), first ? (second < 0 ? 1 : 2) : 1);
        QCOMPARE(s.d.pending(), 0);
        QCOMPARE(s.texts(), before);
        QCOMPARE(s.button(button)->text(), caption);
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.colour(box), QColor(255, 255, 255));
        // Moves after the cancel, so that a cancelled figure left behind in a box and stored on
        // the way would show up in the comparison.
        s.click(u"Command16"_s);
        QCOMPARE(row(s, 0), storedBefore);
    }

    // The states of account maintenance and of each open entry.
    void states_data()
    {
        // In each row the button that began the entry is the only one left on, as the single 1 in
        // its place shows: fifth for Command5, ninth for Command12.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("expected");
        // Editing is the one mode that shows the ticks, hides the payment group and allows
        // deletion.
        QTest::newRow("editing")
            << u"Command5"_s
            << u"boxes=all buttons=00001000000000 padam=1 checks=shown pay=hidden"_s;
        QTest::newRow("new account")
            << u"Command6"_s
            << u"boxes=all buttons=00000100000000 padam=0 checks=hidden pay=shown"_s;
        QTest::newRow("reading")
            << u"Command1"_s
            << u"boxes=7,9 buttons=10000000000000 padam=0 checks=hidden pay=shown"_s;
        QTest::newRow("fixed bill")
            << u"Command4"_s
            << u"boxes=14 buttons=00010000000000 padam=0 checks=hidden pay=shown"_s;
        QTest::newRow("payment")
            << u"Command2"_s
            << u"boxes=18 buttons=01000000000000 padam=0 checks=hidden pay=shown"_s;
        QTest::newRow("price")
            << u"Command12"_s
            << u"boxes=12 buttons=00000000100000 padam=0 checks=hidden pay=shown"_s;
    }
    // Opens each entry and compares the whole mode at once.
    void states()
    {
        QFETCH(QString, button);
        QFETCH(QString, expected);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        // Reading, fixed bill and payment ask before they open. Edit, new account and price do
        // not, and there this answer stays unused.
        s.d.yes();
        s.click(button);
        QCOMPARE(state(s), expected);
        // Label12 is no part of butang: its double-click works in every state.
        QVERIFY(s.label(u"Label12"_s)->isEnabled());
    }

    // Refusing a deletion keeps the row and stays in the edit, which can then be saved in the
    // usual way.
    void padamAnsweredNoStaysEditing()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.d.no();
        s.click(u"Command10"_s);
        QCOMPARE(s.d.shown[0].title, u"Padam..."_s);
        // The question names the account by name, block and number, with the total owed, so that
        // the clerk can see which one would go.
        QCOMPARE(s.d.shown[0].text, u"Padam akaun Ali (Pasar 12), jumlah perlu bayar RM 25.00?"_s);
        QCOMPARE(s.d.last().text, u"Rekod Tidak Dipadam!"_s);
        QCOMPARE(s.d.last().icon, Icon::Information);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Simpan"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
        s.click(u"Command5"_s);
        QCOMPARE(state(s), kBrowsing);
    }

    // The rows give the number of accounts, the place of the one deleted counted from 0, and the
    // name shown afterwards.
    void padam_data()
    {
        QTest::addColumn<int>("accounts");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("shownAfter");
        QTest::newRow("one in the middle: the next shows") << 3 << 1 << u"C"_s;
        // With no row after the deleted one the screen falls back to the one before: C goes and B
        // shows.
        QTest::newRow("the last: the new last shows") << 3 << 2 << u"B"_s;
        QTest::newRow("the only one: none shows") << 1 << 0 << QString();
    }
    // Deletion is reached from inside an edit, so the account is first stepped to and then opened
    // with Command5.
    void padam()
    {
        QFETCH(int, accounts);
        QFETCH(int, at);
        QFETCH(QString, shownAfter);
        Screen s;
        const QStringList names{u"A"_s, u"B"_s, u"C"_s};
        for (int i = 0; i < accounts; ++i)
            s.db.addAccount(account(names[i]));
        QVERIFY(s.open());
        // Loading shows the first account, so this many steps forward end on the one to be
        // deleted.
        for (int i = 0; i < at; ++i)
            s.click(u"Command15"_s);
        s.click(u"Command5"_s);
        // Ticked so that the end of the test can see whether the tick outlives the deletion.
        s.check(1)->setChecked(true);
        s.d.yes();
        s.click(u"Command10"_s);
        QCOMPARE(s.d.last().text, u"Rekod Dipadam"_s);
        QCOMPARE(s.d.last().icon, Icon::Information);
        QCOMPARE(s.t(1), shownAfter);
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Kemaskini"_s);
        // The names expected to remain are worked out from the same list, which also proves that
        // no other row was taken.
        QStringList left = names.mid(0, accounts);
        left.removeAt(at);
        QCOMPARE(s.db.column(u"bil_air"_s, u"Nama"_s), left);
        if (accounts == 1) {
            // With no account left all nineteen boxes are blank. The test ends here because an
            // edit needs an account.
            QCOMPARE(s.texts(), QStringList(19, QString()));
            return;
        }
        // The tick left before the deletion is there at the next edit.
        s.click(u"Command5"_s);
        QVERIFY(s.check(1)->isChecked());
    }

    // Saves an edit with no tick set, so nothing is worked out again.
    void kemaskiniStoresWhatIsTyped()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        QCOMPARE(s.button(u"Command5"_s)->text(), u"Simpan"_s);
        s.type(1, u"Ali bin Abu"_s);
        s.type(12, u"0.6"_s);
        s.type(16, u"7"_s);
        s.click(u"Command5"_s);
        // No tick: the figures stay as typed, only the money boxes are formatted.
        QCOMPARE((QStringList{s.t(12), s.t(14), s.t(16), s.t(17)}),
                 (QStringList{u"0.6"_s, u"11.40"_s, u"7.00"_s, u"25.00"_s}));
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.stored(u"Nama"_s), u"Ali bin Abu"_s); // stored at "Simpan"
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Abu"_s);
        QCOMPARE(s.stored(u"harga"_s), u"0.6"_s);
        QCOMPARE(s.stored(u"lain_lain"_s), u"7.00"_s);
    }

    // All rows share a usage of 154 - 120 = 34 and a minimum of 4.50; only the price differs, so
    // that the charge falls on one side of the minimum or the other.
    void simpanWorksOutAgain_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("charge");
        QTest::newRow("120 to 154 at 0.57") << u"0.57"_s << u"19.38"_s;
        // 34 times this price is 2.99, under 4.50, so the minimum is charged.
        QTest::newRow("2.99 takes the minimum") << u"0.0879411764705882"_s << u"4.50"_s;
        // Below the minimum set (4.50), not below a fixed 3.
        QTest::newRow("4.49 takes the minimum") << u"0.1320588235294118"_s << u"4.50"_s;
        // 34 times this price is 4.51, a cent above the minimum, so the worked-out charge stands.
        QTest::newRow("4.51 stays") << u"0.1326470588235294"_s << u"4.51"_s;
    }
    // With all three ticks set, saving an edit works out usage, charge and total again.
    void simpanWorksOutAgain()
    {
        QFETCH(QString, price);
        QFETCH(QString, charge);
        Screen s;
        // Stored before the window opens, and different from the 3 seen in the other tests.
        s.db.setHarga(u"kadar_tetap"_s, u"4.50"_s);
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s,
                                {{u"Bacaan_dahulu"_s, u"120"_s}, {u"Bacaan_semasa"_s, u"154"_s}}));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(12, price);
        for (int n = 1; n <= 3; ++n)
            s.check(n)->setChecked(true);
        s.click(u"Command5"_s);
        // The arrears of 13.60 come from account()'s own figures and are kept, unlike in a new
        // reading, where the old total becomes the arrears. With the minimum charge the total is
        // 13.60 + 4.50 = 18.10.
        QCOMPARE((QStringList{s.t(10), s.t(11), s.t(13), s.t(14), s.t(17)}),
                 (QStringList{u"34.00"_s, u"34.00"_s, charge, charge,
                              kelumbar::numbers::money(
                                  13.60 + kelumbar::numbers::readDouble(charge).value())}));
        // Saving clears the ticks, so the next edit does not work anything out unasked. After a
        // deletion they stay.
        QVERIFY(!s.check(1)->isChecked() && !s.check(2)->isChecked() && !s.check(3)->isChecked());
        s.click(u"Command13"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), charge);
    }

    // Follows a new account from its starting values through one refusal to the stored row.
    void baru()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Ok"_s);
        // Texts start as dashes and figures as zeros, so no box is empty at first.
        QCOMPARE((QStringList{s.t(1), s.t(2), s.t(3), s.t(4), s.t(9), s.t(13), s.t(17)}),
                 (QStringList{u"-"_s, u"-"_s, u"-"_s, u"0"_s, u"0"_s, u"0.00"_s, u"0.00"_s}));
        // An empty box keeps the entry open; a blank counts as filled.
        s.box(1)->clear();
        s.type(2, u" "_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.d.last().title, u"Mesej"_s);
        QCOMPARE(s.d.last().text, u"Ada ruangan yang kosong. Sila masukkan maklumat tersebut"_s);
        QCOMPARE(s.d.last().icon, Icon::Question);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Ok"_s);
        // The refused click stored nothing; the one row is still Ali's.
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
        s.type(1, u"Chong"_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Baru"_s);
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.db.count(u"bil_air"_s), 2);
        // The space typed into box 2 is stored as it is, not trimmed or turned into a dash.
        QCOMPARE(row(s, 1), (QStringList{u"Chong"_s, u" "_s, u"-"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                         u"0"_s, u"0"_s, u"0.00"_s, u"0"_s, u"0.00"_s, u"0.00"_s,
                                         u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
        // It shows as the last account.
        s.click(u"Command15"_s);
        // Stepping forward stays on the new account, which proves that no row comes after it.
        QCOMPARE(s.t(1), u"Chong"_s);
        s.click(u"Command14"_s);
        QCOMPARE(s.t(1), u"Ali"_s);
    }

    // A new account has no Ref-1 until it is stored: "Baru" shows none, the way back shows the
    // account shown's again, and once stored the new account's own is shown.
    void baruShowsNoRef1UntilStored()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        // Abu's reading is an estimate: the screen says so under his figures.
        s.db.exec(u"UPDATE bil_air SET anggaran = '100' WHERE \"Nama\" = 'Abu'"_s);
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Abu"_s);
        QLabel* note = s.label(u"Label26"_s);
        QCOMPARE(note->text(), u"Bacaan semasa ialah ANGGARAN"_s);
        QLabel* ref = s.label(u"Label27"_s);
        const auto refOf = [&](int row) {
            return u"Ref-1 : %1"_s.arg(kelumbar::bank::ref1(
                s.db.value(u"bil_air"_s, kelumbar::store::kKey, row).toLongLong()));
        };
        const QString abu = refOf(1);
        QCOMPARE(ref->text(), abu);
        s.click(u"Command6"_s);
        QCOMPARE(ref->text(), QString());
        QCOMPARE(note->text(), QString()); // nor Abu's note on the new account
        Screen::key(Qt::Key_Escape);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Baru"_s);
        QCOMPARE(ref->text(), abu);
        QCOMPARE(note->text(), u"Bacaan semasa ialah ANGGARAN"_s);
        s.click(u"Command6"_s);
        QCOMPARE(ref->text(), QString());
        s.type(1, u"Chong"_s);
        s.click(u"Command6"_s);
        QCOMPARE(s.button(u"Command6"_s)->text(), u"Baru"_s);
        QCOMPARE(s.t(1), u"Chong"_s);
        QCOMPARE(s.stored(u"Nama"_s, 2), u"Chong"_s);
        QVERIFY(refOf(2) != abu);
        QCOMPARE(ref->text(), refOf(2));
    }

    // Starts with no account at all. The dash counts as filled, so the second click stores the
    // untouched starting values.
    void baruAtOnceStoresDashesAndZeros()
    {
        Screen s;
        QVERIFY(s.open());
        s.click(u"Command6"_s);
        s.click(u"Command6"_s);
        // The money boxes as the first step formatted them.
        QCOMPARE(row(s, 0), (QStringList{u"-"_s, u"-"_s, u"-"_s, u"0"_s, u"0"_s, u"0"_s, u"0"_s,
                                         u"0"_s, u"0"_s, u"0.00"_s, u"0"_s, u"0.00"_s, u"0.00"_s,
                                         u"0.00"_s, u"0.00"_s, u"0.00"_s, u"0.00"_s}));
        QCOMPARE(s.t(1), u"-"_s);
    }

    // The account shown keeps what its boxes say when a new account begins.
    void baruStoresTheAccountShownFirst()
    {
        // A fixed bill of 10 is entered and confirmed, and then "Baru" is pressed without leaving
        // the account first.
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command4"_s);
        s.type(14, u"10"_s);
        s.d.yes();
        s.click(u"Command4"_s);
        s.click(u"Command6"_s);
        // The old total of 25.00 plus the bill of 10.00 is stored on Ali's row, although the boxes
        // now show the new account.
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"35.00"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), u"10.00"_s);
    }

    // Command13 goes to the first account, 14 back one, 15 on one and 16 to the last. At either
    // end a step further stays where it is.
    void navigation()
    {
        Screen s;
        for (const auto* n : {u"A", u"B", u"C"})
            s.db.addAccount(account(QString::fromUtf16(n)));
        QVERIFY(s.open());
        QCOMPARE(s.t(1), u"A"_s);
        s.click(u"Command14"_s);
        QCOMPARE(s.t(1), u"A"_s);
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"B"_s);
        s.click(u"Command16"_s);
        QCOMPARE(s.t(1), u"C"_s);
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"C"_s);
        s.click(u"Command14"_s);
        QCOMPARE(s.t(1), u"B"_s);
        s.click(u"Command13"_s);
        QCOMPARE(s.t(1), u"A"_s);

        // A go-to without a match leaves the account shown where it is, and says so.
        s.click(u"Command15"_s);
        // No account has this block, so the search must leave the cursor on B; the step that
        // follows has to reach C from there.
        s.combo()->setEditText(u"Tiada"_s);
        s.click(u"Command7"_s);
        QCOMPARE(s.d.last().text, u"Tiada akaun bagi gerai ini."_s);
        QCOMPARE(s.t(1), u"B"_s);
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"C"_s);
    }

    // The accounts stand in the order Ali, Abu, Bala, Chong, Dolah, and the search starts out from
    // Dolah, the last.
    void goTo_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        // Abu and Dolah are both in "Pasar", and the first in the table wins. "PASAR Lama" is a
        // different block.
        QTest::newRow("first of the block") << u"Pasar"_s << u"Abu"_s;
        QTest::newRow("lower case finds any letter case") << u"pasar lama"_s << u"Bala"_s;
        QTest::newRow("a later block") << u"KEDAI"_s << u"Chong"_s;
        // An empty text is no search, so Dolah stays on the screen.
        QTest::newRow("empty text stays") << u""_s << u"Dolah"_s;
    }
    void goTo()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Gerai A"_s));
        s.db.addAccount(account(u"Abu"_s, u"Pasar"_s));
        s.db.addAccount(account(u"Bala"_s, u"PASAR Lama"_s));
        s.db.addAccount(account(u"Chong"_s, u"Kedai"_s));
        s.db.addAccount(account(u"Dolah"_s, u"Pasar"_s));
        QVERIFY(s.open());
        // Starting from the last row shows that the search begins at the top of the table and does
        // not go on from the cursor.
        s.click(u"Command16"_s);
        s.combo()->setEditText(typed);
        s.click(u"Command7"_s);
        QCOMPARE(s.t(1), shown);
    }

    // The combo box is filled when the window becomes active, so this test lets it lose and regain
    // the focus.
    void blockListAndActivation()
    {
        Screen s;
        // The block is the first letter of the name: A1, A2 and A4 stand in block A, B3 in block
        // B.
        for (const auto* n : {u"A1", u"A2", u"B3", u"A4"})
            s.db.addAccount(account(QString::fromUtf16(n), QString::fromUtf16(n).left(1)));
        QVERIFY(s.open());
        // An empty entry leads the list. Neighbouring rows of one block make a single entry, but a
        // block that comes back after another is listed again, so A stands there twice.
        const QStringList list{u""_s, u"A"_s, u"B"_s, u"A"_s};
        QTRY_COMPARE(s.items(), list);
        // The list's empty entry leaves the cursor where it is; picking A shows the first row.
        s.click(u"Command16"_s);
        // Index 0 is the empty entry.
        s.combo()->setCurrentIndex(0);
        s.click(u"Command7"_s);
        QCOMPARE(s.t(1), u"A4"_s);
        s.combo()->setCurrentIndex(1);
        s.click(u"Command7"_s);
        QCOMPARE(s.t(1), u"A1"_s);
        s.combo()->setCurrentIndex(2);
        s.click(u"Command7"_s);
        QCOMPARE(s.t(1), u"B3"_s);

        // Every activation builds the list again, and shows the account it showed.
        for (int i = 0; i < 2; ++i) {
            // Going to A4 first puts the cursor on a row that the list's own building could easily
            // move it from.
            s.click(u"Command16"_s);
            QVERIFY(s.reactivate());
            QCOMPARE(s.items(), list);
            QCOMPARE(s.t(1), u"A4"_s);
        }
        // The list follows the rows: a block added since shows at the next activation.
        s.db.addAccount(account(u"Y"_s, u"C"_s));
        QVERIFY(s.reactivate());
        // The new row is put straight into the database, behind the window's back, and appears
        // after the second A.
        QTRY_COMPARE(s.items(), (list + QStringList{u"C"_s}));
    }

    // Activation while an entry is open: the list is refreshed, the entry stays on its account.
    void activationKeepsAnOpenEntry_data()
    {
        // Every kind of entry is tried, with a box that it opens and the caption its button has
        // meanwhile.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("caption");
        QTest::newRow("reading") << u"Command1"_s << 9 << u"Ok"_s;
        QTest::newRow("fixed bill") << u"Command4"_s << 14 << u"Ok"_s;
        QTest::newRow("payment") << u"Command2"_s << 18 << u"Ok"_s;
        QTest::newRow("price") << u"Command12"_s << 12 << u"Ok"_s;
        QTest::newRow("edit") << u"Command5"_s << 1 << u"Simpan"_s;
        QTest::newRow("new account") << u"Command6"_s << 1 << u"Ok"_s;
    }
    // Opens an entry on the second of two accounts, types into it, and lets the window become
    // active again.
    void activationKeepsAnOpenEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, caption);
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"A"_s));
        s.db.addAccount(account(u"Abu"_s, u"B"_s));
        QVERIFY(s.open());
        // Off the first account, because a refresh that returned to the first row would go
        // unnoticed there.
        s.click(u"Command15"_s);
        const QStringList stored{row(s, 0) + row(s, 1)};
        s.d.yes();
        s.click(button);
        s.type(box, u"77"_s);
        const QStringList shown = s.texts();
        // A third block added while the entry is open proves that the list really was built again.
        s.db.addAccount(account(u"Chong"_s, u"C"_s));
        QVERIFY(s.reactivate());
        QTRY_COMPARE(s.items(), (QStringList{u""_s, u"A"_s, u"B"_s, u"C"_s}));
        QCOMPARE(s.texts(), shown);
        QCOMPARE(s.button(button)->text(), caption);
        // The 77 typed is on the screen only; becoming active must not store an unfinished entry.
        QCOMPARE(row(s, 0) + row(s, 1), stored);
        QCOMPARE(s.db.count(u"bil_air"_s), 3);
    }

    // The counterpart with no entry open: the second account, just edited, is shown again with its
    // saved number.
    void activationWhileBrowsingKeepsItsPlace()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        s.click(u"Command15"_s);
        s.click(u"Command5"_s);
        s.type(2, u"99"_s);
        s.click(u"Command5"_s);
        QVERIFY(s.reactivate());
        QCOMPARE(s.t(1), u"Abu"_s);
        QCOMPARE(s.t(2), u"99"_s);
        // Row 1 is the second account, counted from 0; the 99 must not have gone to Ali's row.
        QCOMPARE(s.stored(u"No"_s, 1), u"99"_s);
    }

    // Closing with an open entry asks first; "Ya" cancels it, then stores as usual.
    void closingCancelsAnOpenEntry_data()
    {
        // Each row names the field the typed 77 would have reached, with the value it must still
        // hold.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("storedField");
        QTest::addColumn<QString>("storedValue");
        QTest::addColumn<int>("count");
        QTest::newRow("reading") << u"Command1"_s << 9 << u"Ali"_s << u"Bacaan_semasa"_s << u"120"_s
                                 << 1;
        QTest::newRow("fixed bill")
            << u"Command4"_s << 14 << u"Ali"_s << u"Bil_semasa"_s << u"11.40"_s << 1;
        QTest::newRow("payment") << u"Command2"_s << 18 << u"Ali"_s << u"JD"_s << u"0.00"_s << 1;
        QTest::newRow("price") << u"Command12"_s << 12 << u"Ali"_s << u"harga"_s << u"0.57"_s << 1;
        QTest::newRow("new account not stored")
            << u"Command6"_s << 1 << u"Ali"_s << u"Nama"_s << u"Ali"_s << 1;
        QTest::newRow("edit is cancelled")
            << u"Command5"_s << 1 << u"Ali"_s << u"Nama"_s << u"Ali"_s << 1;
    }
    // Types 77 into an open entry, closes the window with "Ya", and compares the stored account
    // with what it was.
    void closingCancelsAnOpenEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, storedName);
        QFETCH(QString, storedField);
        QFETCH(QString, storedValue);
        QFETCH(int, count);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        const QStringList before = row(s, 0);
        // Only these three ask before they open. A spare "Ya" for the others would be left over at
        // the end and fail the check on pending answers.
        if (button == u"Command1" || button == u"Command4" || button == u"Command2")
            s.d.yes(); // "Anda pasti?"
        s.click(button);
        s.type(box, u"77"_s);
        // This answer is for the question that closing asks.
        s.d.yes();
        QVERIFY(s.w->close());
        QCOMPARE(s.d.last().kind, Kind::Question);
        QCOMPARE(s.d.last().title, u"Keluar"_s);
        QCOMPARE(s.d.last().text, u"Kemasukan belum selesai akan dibatalkan. Tutup juga?"_s);
        // The pointer turns null when the window is deleted. That may happen only once the event
        // loop runs again, so the check waits.
        QTRY_VERIFY(s.w.isNull());
        QCOMPARE(s.db.count(u"bil_air"_s), count);
        QCOMPARE(s.stored(u"Nama"_s), storedName);
        QCOMPARE(s.stored(storedField), storedValue);
        QCOMPARE(row(s, 0), before); // nothing else of the account changed
        QCOMPARE(s.d.unanswered, 0);
        QCOMPARE(s.d.pending(), 0);
    }

    // "Tidak" to the question keeps the window and the entry with what was typed.
    void closingAnsweredTidakKeepsTheEntry_data()
    {
        // Three entries stand for the kinds: one that asks before it opens, one on an existing
        // account and one for an account not stored yet.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::newRow("reading") << u"Command1"_s << 9;
        QTest::newRow("edit") << u"Command5"_s << 1;
        QTest::newRow("new account") << u"Command6"_s << 1;
    }
    // The refused close must leave the entry just as it was: the text typed, the button's caption
    // and the open box.
    void closingAnsweredTidakKeepsTheEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        if (button == u"Command1")
            s.d.yes();
        s.click(button);
        s.type(box, u"77"_s);
        const QString caption = s.button(button)->text();
        s.d.no();
        // close() gives false when the window turns the close down.
        QVERIFY(!s.w->close());
        QVERIFY(s.w->isVisible());
        QCOMPARE(s.t(box), u"77"_s);
        QCOMPARE(s.button(button)->text(), caption);
        QVERIFY(s.box(box)->isEnabled());
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
        // The typed 77 went neither into the name nor into the reading.
        QCOMPARE(s.stored(u"Nama"_s), u"Ali"_s);
        QCOMPARE(s.stored(u"Bacaan_semasa"_s), u"120"_s);
    }

    // No question when nothing is open.
    void closingWhileBrowsingAsksNothing()
    {
        // An empty list of dialogs covers notices as well as questions.
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        QVERIFY(s.w->close());
        QVERIFY(s.d.shown.isEmpty());
    }

    // A box read as a number that holds none: a notice names it, nothing changes, the entry stays.
    void notANumber_data()
    {
        // Each row types something that looks almost like a number, or nothing, into a box that
        // the entry itself opens, so the clerk can put it right there.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<QString>("message");
        QTest::newRow("reading abc") << u"Command1"_s << 9 << u"abc"_s << u"3"_s
                                     << u"Nilai dalam ruangan Bacaan Semasa bukan nombor."_s;
        QTest::newRow("reading 1.2.3") << u"Command1"_s << 9 << u"1.2.3"_s << u"3"_s
                                       << u"Nilai dalam ruangan Bacaan Semasa bukan nombor."_s;
        QTest::newRow("reading --5") << u"Command1"_s << 9 << u"--5"_s << u"3"_s
                                     << u"Nilai dalam ruangan Bacaan Semasa bukan nombor."_s;
        QTest::newRow("fixed bill") << u"Command4"_s << 14 << u"sepuluh"_s << u"3"_s
                                    << u"Nilai dalam ruangan Bil Semasa bukan nombor."_s;
        // The second character is the letter O, not a zero.
        QTest::newRow("payment") << u"Command2"_s << 18 << u"4O"_s << u"3"_s
                                 << u"Nilai dalam ruangan Jumlah Dibayar bukan nombor."_s;
        // A decimal comma is not taken for a point. This notice also tells the clerk how to get
        // out, by Escape.
        QTest::newRow("price")
            << u"Command12"_s << 12 << u"0,57"_s << u"3"_s
            << u"Nilai dalam ruangan Caj Harga bukan nombor. Taip harga baru, atau tekan "
               "Escape untuk membatalkan."_s;
        // With the first tick set, the usage is worked out from both readings, so an empty former
        // reading is refused too.
        QTest::newRow("edit, usage again") << u"Command5"_s << 8 << u""_s << u"3"_s
                                           << u"Nilai dalam ruangan Bacaan Dahulu bukan nombor."_s;
    }
    // The second click must end in the notice alone, with everything else as it was before that
    // click.
    void notANumber()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, kadar);
        QFETCH(QString, message);
        Screen s;
        s.db.setHarga(u"kadar_tetap"_s, kadar);
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(button);
        // Without this tick the edit would not read box 8 as a number and would save it empty.
        if (button == u"Command5")
            s.check(1)->setChecked(true);
        s.type(box, typed);
        const QStringList open = s.texts();
        const QString caption = s.button(button)->text();
        // Counted before the click, because the figure must be checked before the clerk is asked
        // to confirm it.
        const int asked = questions(s.d);
        s.click(button);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().title, u"Mesej"_s);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text, message);
        QCOMPARE(questions(s.d), asked);
        QCOMPARE(s.texts(), open);
        QCOMPARE(s.button(button)->text(), caption);
        QVERIFY(s.box(box)->isEnabled());
    }

    // A box the entry does not open cannot be mended there: after the notice the entry closes
    // as its cancel does, the account as it was.
    void refusalOfABoxNotOpenClosesTheEntry_data()
    {
        // Here the figure typed is good, and the bad one is in the account or in the settings,
        // where this entry has no open box for it.
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("box");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kadar");
        QTest::addColumn<QString>("message");
        QTest::newRow("reading, stored minimum no number")
            << u"Command1"_s << 9 << u"121"_s << u"Jumlah_perlu_bayar"_s << u"25.00"_s << u"tiga"_s
            << u"Nilai caj minimum dalam tetapan sistem bukan nombor."_s;
        // The stored current reading starts with the letter l. A new reading moves it into the
        // former-reading box, and that is the box the notice names.
        QTest::newRow("reading, previous reading no number")
            << u"Command1"_s << 9 << u"154"_s << u"Bacaan_semasa"_s << u"l20"_s << u"3"_s
            << u"Nilai dalam ruangan Bacaan Dahulu bukan nombor."_s;
        // The stored total ends in the letter O. It would have become the arrears, so the bill
        // cannot be added up.
        QTest::newRow("fixed bill, old total no number")
            << u"Command4"_s << 14 << u"10"_s << u"Jumlah_perlu_bayar"_s << u"25.0O"_s << u"3"_s
            << u"Nilai dalam ruangan Jumlah perlu bayar bukan nombor."_s;
        QTest::newRow("payment, total no number")
            << u"Command2"_s << 18 << u"10"_s << u"Jumlah_perlu_bayar"_s << u"x"_s << u"3"_s
            << u"Nilai dalam ruangan Jumlah perlu bayar bukan nombor."_s;
        QTest::newRow("price, empty bill")
            << u"Command12"_s << 12 << u"0.60"_s << u"Bil_semasa"_s << u""_s << u"3"_s
            << u"Nilai dalam ruangan Bil Semasa bukan nombor."_s;
        QTest::newRow("price, bill no number")
            << u"Command12"_s << 12 << u"0.60"_s << u"Bil_semasa"_s << u"lima"_s << u"3"_s
            << u"Nilai dalam ruangan Bil Semasa bukan nombor."_s;
    }
    // Stores one bad value, makes the entry with a good one, and expects the notice and then the
    // state at rest.
    void refusalOfABoxNotOpenClosesTheEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, box);
        QFETCH(QString, typed);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, kadar);
        QFETCH(QString, message);
        Screen s;
        s.db.setHarga(u"kadar_tetap"_s, kadar);
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{field, stored}}));
        QVERIFY(s.open());
        const QStringList before = row(s, 0);
        const QString idle = s.button(button)->text();
        // One answer is enough: the refusal comes before the second question would be asked.
        s.d.yes();
        s.click(button);
        s.type(box, typed);
        s.click(button);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().text, message);
        QCOMPARE(s.button(button)->text(), idle);
        QCOMPARE(state(s), kBrowsing);
        // Leads from the box typed into to the field it shows, so that the box can be compared
        // with what is stored.
        const QMap<int, QString> boxField{
            {9, u"Bacaan_semasa"_s}, {14, u"Bil_semasa"_s}, {18, u"JD"_s}, {12, u"harga"_s}};
        QCOMPARE(s.t(box), s.stored(boxField[box]));
        // The bad value is still there as well; a refused entry does not tidy up the record.
        QCOMPARE(row(s, 0), before);
    }

    // A refusal must leave no trace that would spoil the next try.
    void afterARefusalTheEntryCanBeFinished()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command1"_s);
        s.type(9, u"abc"_s);
        s.click(u"Command1"_s);
        s.type(9, u"154"_s);
        // Queued only now, since the refused click asked nothing and would have left the answer
        // waiting.
        s.d.yes();
        s.click(u"Command1"_s);
        // The same 34 x 0.57 as without the refusal: the former reading of 120 was not moved a
        // second time.
        QCOMPARE(s.t(14), u"19.38"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Bacaan Baru"_s);
    }

    // The buttons that need an account to work on, among them the bill's print.
    void noAccountShown_data()
    {
        QTest::addColumn<QString>("button");
        for (const auto* b :
             {u"Command5", u"Command1", u"Command4", u"Command2", u"Command12", u"Command3"})
            QTest::newRow(QString::fromUtf16(b).toLatin1().constData()) << QString::fromUtf16(b);
    }
    // Opens the window on an empty table; each button must give the one notice and neither open an
    // entry nor print.
    void noAccountShown()
    {
        QFETCH(QString, button);
        Screen s;
        QVERIFY(s.open());
        s.click(button);
        QCOMPARE(s.d.shown.size(), 1);
        QCOMPARE(s.d.last().text, kTiadaAkaun);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(state(s), kBrowsing);
        QVERIFY(s.paper.documents.isEmpty());
        // "Baru" still works.
        s.click(u"Command6"_s);
        // The second click stores the starting values as they are, so one account now exists.
        s.click(u"Command6"_s);
        QCOMPARE(s.db.count(u"bil_air"_s), 1);
    }

    // After a go-to without a match the account shown stays, and its steps go on.
    void anAccountAfterAFailedGoTo()
    {
        // With a single account the failed search has nowhere else to go, and the reading begun
        // next must still be Ali's.
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.combo()->setEditText(u"Tiada"_s);
        s.click(u"Command7"_s);
        QCOMPARE(s.d.last().text, u"Tiada akaun bagi gerai ini."_s);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        s.d.yes();
        s.click(u"Command1"_s);
        QCOMPARE(s.button(u"Command1"_s)->text(), u"Ok"_s);
        // Box 6 takes the date of the last reading, so it shows which account the entry was opened
        // on.
        QCOMPARE(s.t(6), u"01/11/2026"_s); // Ali's reading
    }

    // Two boxes on kegunaan: the one changed last is stored.
    void kegunaanChangedLast_data()
    {
        // Both orders are tried, so neither box can win merely by being stored later than the
        // other.
        QTest::addColumn<int>("firstBox");
        QTest::addColumn<int>("lastBox");
        QTest::newRow("Text11 last") << 10 << 11;
        QTest::newRow("Text10 last") << 11 << 10;
    }
    // 8.00 goes into the first box and 7.00 into the second, and 7.00 must be what is stored in
    // either order.
    void kegunaanChangedLast()
    {
        QFETCH(int, firstBox);
        QFETCH(int, lastBox);
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        QVERIFY(s.open());
        s.click(u"Command5"_s);
        s.type(firstBox, u"8.00"_s);
        s.type(lastBox, u"7.00"_s);
        s.click(u"Command5"_s);
        s.click(u"Command13"_s);
        QCOMPARE(s.stored(u"kegunaan"_s), u"7.00"_s);
    }

    // Changes the price on an account with a bill, then on one without, and last tries a price of
    // zero.
    void ubahHarga()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s,
                                {{u"kegunaan"_s, u"34.00"_s},
                                 {u"Bil_semasa"_s, u"19.38"_s},
                                 {u"Tunggakan"_s, u"12.00"_s},
                                 {u"lain_lain"_s, u"5.00"_s},
                                 {u"Jumlah_perlu_bayar"_s, u"36.38"_s}}));
        s.db.addAccount(account(u"Abu"_s, u"Pasar"_s, {{u"Bil_semasa"_s, u"0.00"_s}}));
        QVERIFY(s.open());
        s.click(u"Command12"_s);
        QCOMPARE(s.d.shown.size(), 0); // no question
        QCOMPARE(s.button(u"Command12"_s)->text(), u"Ok"_s);
        QCOMPARE(s.colour(12), QColor(0, 255, 0));
        s.type(12, u"0.60"_s);
        s.click(u"Command12"_s);
        // 34 x 0.60 = 20.40, and the total is 20.40 + 12.00 + 5.00 = 37.40. The arrears stay,
        // since changing the price does not start a new bill.
        QCOMPARE((QStringList{s.t(12), s.t(13), s.t(14), s.t(15), s.t(17)}),
                 (QStringList{u"0.60"_s, u"20.40"_s, u"20.40"_s, u"12.00"_s, u"37.40"_s}));
        QCOMPARE(state(s), kBrowsing);
        QCOMPARE(s.colour(12), QColor(255, 255, 255));
        // A bill of 0.00: only the price changes.
        s.click(u"Command15"_s);
        // The cursor is on Abu now; these are still Ali's stored figures, in row 0.
        QCOMPARE(s.stored(u"harga"_s), u"0.60"_s);
        QCOMPARE(s.stored(u"Bil_semasa"_s), u"20.40"_s);
        s.click(u"Command12"_s);
        s.type(12, u"0.70"_s);
        s.click(u"Command12"_s);
        QCOMPARE((QStringList{s.t(12), s.t(14), s.t(17)}),
                 (QStringList{u"0.70"_s, u"0.00"_s, u"25.00"_s}));
        // A price of zero neither opens the box nor closes it.
        s.click(u"Command12"_s);
        s.type(12, u"0"_s);
        s.click(u"Command12"_s);
        QCOMPARE(s.button(u"Command12"_s)->text(), u"Ok"_s);
        s.type(12, u"0.80"_s);
        s.click(u"Command12"_s);
        // The price entry does not accept a zero, so the edit is used to store one. After that
        // Command12 must leave the box shut and keep its caption.
        s.click(u"Command5"_s);
        s.type(12, u"0"_s);
        s.click(u"Command5"_s);
        s.click(u"Command12"_s);
        QCOMPARE(s.button(u"Command12"_s)->text(), u"Ubah Harga"_s);
        QVERIFY(!s.box(12)->isEnabled());
    }

    // A credit (the real reading below an estimate) worked out again at a new price stays a
    // credit: -5.70 at 0.57 becomes -7.00 at 0.70, not the minimum charge.
    void ubahHargaKeepsACredit()
    {
        Screen s;
        s.db.addAccount(account(u"Ali"_s)); // 120 an estimate after the real reading 100
        s.db.exec(u"UPDATE bil_air SET anggaran = '100'"_s);
        QVERIFY(s.open());
        s.d.yes(); // "Anda pasti?"
        s.click(u"Command1"_s);
        s.type(9, u"110"_s);
        s.type(7, u"22/12/2026"_s);
        s.d.yes().yes(); // the reading below the estimate, credited; the figures typed
        s.click(u"Command1"_s);
        QVERIFY(std::any_of(s.d.shown.cbegin(), s.d.shown.cend(), [](const auto& d) {
            return d.text.contains(u"bacaan anggaran 120: kegunaan -10.00 dikreditkan"_s);
        }));
        QCOMPARE((QStringList{s.t(10), s.t(14), s.t(15), s.t(17)}),
                 (QStringList{u"-10.00"_s, u"-5.70"_s, u"25.00"_s, u"19.30"_s}));
        s.click(u"Command12"_s);
        s.type(12, u"0.70"_s);
        s.click(u"Command12"_s);
        QCOMPARE((QStringList{s.t(12), s.t(14), s.t(17)}),
                 (QStringList{u"0.70"_s, u"-7.00"_s, u"18.00"_s}));
        QCOMPARE((QStringList{s.stored(u"harga"_s), s.stored(u"Bil_semasa"_s),
                              s.stored(u"Jumlah_perlu_bayar"_s)}),
                 (QStringList{u"0.70"_s, u"-7.00"_s, u"18.00"_s}));
    }

    // The minimum is changed by a double-click on Label12, which asks for the new value in an
    // input box.
    void minimumCharge()
    {
        Screen s;
        // So low a price keeps the worked-out charge far below any minimum used here.
        s.db.addAccount(account(u"Ali"_s, u"Pasar"_s, {{u"harga"_s, u"0.01"_s}}));
        QVERIFY(s.open());
        // The answer must be queued before each call, because the input box opens inside the
        // double-click.
        auto dbl = [&] { QTest::mouseDClick(s.label(u"Label12"_s), Qt::LeftButton); };
        const QString harga = u"Harga"_s;
        s.d.type(u"5"_s);
        dbl();
        QCOMPARE(s.d.last().kind, Kind::Input);
        QCOMPARE(s.d.last().title, u"Caj Minimum"_s);
        QCOMPARE(
            s.d.last().text,
            u"Nilai caj minimum sebelum ini ialah : RM3\r\nMasukkan Nilai Minimun Caj terbaru dibawah"_s);
        QCOMPARE(s.db.value(harga, u"kadar_tetap"_s), u"5"_s);
        // Cancel, an empty answer and an answer that is no number keep the stored value.
        s.d.cancel();
        dbl();
        s.d.type(u""_s);
        dbl();
        s.d.type(u"lima"_s);
        dbl();
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().icon, Icon::Exclamation);
        QCOMPARE(s.d.last().text, u"Nilai caj minimum mesti nombor, 0 atau lebih."_s);
        QCOMPARE(s.db.value(harga, u"kadar_tetap"_s), u"5"_s);
        // The second input box quotes the 5 stored by the first, not the 3 the window started
        // with.
        QVERIFY(s.d.shown[1].text.startsWith(u"Nilai caj minimum sebelum ini ialah : RM5\r\n"_s));
        // It works while an entry is open, and the next charge uses it.
        s.d.yes();
        s.click(u"Command1"_s);
        // The minimum is changed after the reading was opened and before it is finished, so the
        // charge has to read it late.
        s.d.type(u"4.5"_s);
        dbl();
        s.type(9, u"130"_s);
        s.d.yes();
        s.click(u"Command1"_s);
        // The usage is 130 - 120 = 10, and 10 x 0.01 = 0.10 is under 4.5, so the new minimum is
        // charged.
        QCOMPARE(s.t(14), u"4.50"_s);
        QCOMPARE(s.db.value(harga, u"kadar_tetap"_s), u"4.5"_s);
    }

    // A store that fails: the clerk is told, the entry stays open with what was typed and the
    // screen keeps the stored figures; the same step stores once the file is back.
    void storeFailure_data()
    {
        // A renamed file is the same file when it comes back, while a copy is a new one under the
        // old name. The window has to store into both.
        QTest::addColumn<bool>("asCopy");
        QTest::newRow("moved aside and back") << false;
        QTest::newRow("removed, then put back as a copy") << true;
    }
    // The database file disappears between the two clicks of a fixed bill and returns before a
    // third.
    void storeFailure()
    {
        QFETCH(bool, asCopy);
        if (TestDb::onServer())
            QSKIP("Only the file: the database file moved aside.");
        Screen s;
        s.db.addAccount(account(u"Ali"_s));
        s.db.addAccount(account(u"Abu"_s));
        QVERIFY(s.open());
        // One answer opens the entry and the other confirms the amount, so the second click gets
        // as far as storing.
        s.d.yes().yes();
        s.click(u"Command4"_s);
        s.type(14, u"10"_s);
        const QString path = s.db.path();
        const QString away = path + u".pergi"_s;
        if (asCopy) {
            QVERIFY(QFile::copy(path, away));
            QVERIFY(QFile::remove(path));
            // SQLite keeps its write-ahead log and index beside the database under these names.
            // They belong to the removed file and must not be left for the copy.
            QFile::remove(path + u"-wal"_s);
            QFile::remove(path + u"-shm"_s);
        } else {
            QVERIFY(QFile::rename(path, away));
        }
        s.click(u"Command4"_s);
        QCOMPARE(s.d.last().kind, Kind::Notice);
        QCOMPARE(s.d.last().icon, Icon::Critical);
        QVERIFY(s.d.last().text.startsWith(u"Maklumat tidak dapat disimpan."_s));
        QVERIFY(s.d.last().text.contains(u"telah hilang"_s));
        // Not done: the entry is open with the amount typed, the figures are those stored.
        QCOMPARE(s.button(u"Command4"_s)->text(), u"Ok"_s);
        QCOMPARE(s.t(14), u"10"_s);
        // The total is still the stored one and not 35.00: the screen must not show a bill that
        // was not saved.
        QCOMPARE(s.t(17), u"25.00"_s);
        QCOMPARE(s.button(u"Command15"_s)->isEnabled(), false);

        // The file back: the same step is stored, and only then shown done.
        QVERIFY(asCopy ? QFile::copy(away, path) : QFile::rename(away, path));
        // The failed try used up its "Ya", so the repeated click asks again and needs another.
        s.d.yes();
        s.click(u"Command4"_s);
        QCOMPARE(s.button(u"Command4"_s)->text(), u"Bil Tetap"_s);
        // 25.00 + 10.00, counted once: the failed try did not already add the bill to the arrears.
        QCOMPARE(s.t(17), u"35.00"_s);
        QCOMPARE(s.stored(u"Jumlah_perlu_bayar"_s), u"35.00"_s);
        s.click(u"Command15"_s);
        QCOMPARE(s.t(1), u"Abu"_s);
        // Away and back again makes the window read Ali's row anew from the returned file.
        s.click(u"Command14"_s);
        QCOMPARE(s.t(1), u"Ali"_s);
        QCOMPARE(s.t(17), u"35.00"_s);
        s.w->close();
        QTRY_VERIFY(s.w.isNull());
    }
};

// Gives the program a main() with the application object that widgets need. The include after it
// brings in the meta-object code of the test class, which is declared in a source file and not in
// a header.
QTEST_MAIN(TestForm6)
#include "test_form6.moc"
