// The account screen's rules without a window: the entries, what they ask, store and show, on a
// database of the test's own.
#include "account.h"
#include "accounts/entry.h"
#include "checks/rules.h"
#include "counter/round.h"
#include "printing/recording_surface.h"
#include "store/journal/journal.h"
#include "store/operations/accounts.h"
#include "store/schema/connection.h"
#include "support/failing_vfs.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"

#include <QtTest>
#include <memory>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using accounts::Colour;
using accounts::Entries;
using accounts::Open;

Q_DECLARE_METATYPE(kelumbar::accounts::Open)

namespace {

// The window the rules talk to: scripted dialogs, the boxes the keyboard was put into, the
// printouts drawn. `atDialog` looks at the state as each dialog is shown.
struct Clerk : accounts::Window
{
    ScriptedDialogs d;
    QList<int> focused;
    printing::RecordingSurface paper;
    bool printFails = false;
    std::function<void(const QString& text)> atDialog;

    void look(const QString& text)
    {
        if (atDialog)
            atDialog(text);
    }
    bool question(const QString& title, const QString& text, ui::Asking how) override
    {
        look(text);
        return d.question(nullptr, title, text, how);
    }
    void notice(const QString& title, const QString& text, ui::Icon icon) override
    {
        look(text);
        d.notice(nullptr, title, text, icon);
    }
    std::optional<QString> input(const QString& title, const QString& prompt) override
    {
        look(prompt);
        return d.input(nullptr, title, prompt, false);
    }
    // With `pick`, the button of that caption is pressed, wherever it stands.
    QString pick;
    int choice(const QString& title, const QString& text, const QStringList& buttons) override
    {
        look(text);
        if (pick.isEmpty())
            return d.choice(nullptr, title, text, buttons);
        d.shown.append({ScriptedDialogs::Kind::Choice, title, text, ui::Icon::Question, buttons});
        return int(buttons.indexOf(pick));
    }
    void focus(int box) override { focused << box; }
    bool print(const QString& what, const ui::Drawing& draw) override
    {
        auto job = paper.job(what);
        draw(*job);
        job->EndDoc();
        return !printFails;
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto& s : d.shown)
            out << s.text;
        return out;
    }
};

// The rules on a database of the test's own: the checks count from a fixed day of December
// 2026, and no reading date is remembered yet.
struct Desk
{
    TestDb db;
    Clerk clerk;
    std::unique_ptr<Entries> e;

    Desk()
    {
        checks::setToday([] { return QDate(2026, 12, 22); });
        counter::forgetReadingDate();
    }
    ~Desk()
    {
        e.reset();
        checks::setToday({});
    }
    bool open()
    {
        e = std::make_unique<Entries>(db.path(), clerk);
        if (!e->load())
            return false;
        e->reread();
        e->readBlocks();
        return true;
    }
    // The clerk types into a box, as the screen hands the texts to the rules.
    void type(int box, const QString& text)
    {
        accounts::Boxes b = e->texts();
        b.set(box, text);
        e->setTexts(b);
        if (box == 10 || box == 11)
            e->typedInto(box);
    }
    QString t(int box) const { return e->texts()[box]; }
    QStringList all() const
    {
        QStringList out;
        for (int n = 1; n <= 19; ++n)
            out << t(n);
        return out;
    }
    QString stored(const QString& field, int row = 0) const
    {
        return db.value(u"bil_air"_s, field, row);
    }
    QList<store::journal::Entry> journal(qint64 account) const
    {
        store::Connection c(db.path());
        c.open(nullptr);
        return store::journal::entriesOf(c.database(), account);
    }
};

using Step = void (*)(Entries&);

} // namespace

class TestEntry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each two-click entry: "Anda pasti?" with its boxes red and nothing open yet (the price
    // opens without it); "Ya" opens its boxes alone, green, the keyboard in the first; its way
    // back puts every text back and stores nothing.
    void twoClickEntries_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QList<int>>("boxes");
        QTest::addColumn<bool>("asks");
        QTest::newRow("Bacaan Baru") << int(Open::Bacaan) << QList<int>{7, 9} << true;
        QTest::newRow("Bil Tetap") << int(Open::BilTetap) << QList<int>{14} << true;
        QTest::newRow("Bayaran") << int(Open::Bayaran) << QList<int>{18} << true;
        QTest::newRow("Ubah Harga") << int(Open::Harga) << QList<int>{12} << false;
    }
    void twoClickEntries()
    {
        QFETCH(int, entry);
        QFETCH(QList<int>, boxes);
        QFETCH(bool, asks);
        const Open which = Open(entry);
        const auto step = [which](Entries& e) {
            switch (which) {
            case Open::Bacaan:
                e.bacaanBaru();
                break;
            case Open::BilTetap:
                e.bilTetap();
                break;
            case Open::Bayaran:
                e.bayaran();
                break;
            default:
                e.ubahHarga();
                break;
            }
        };
        for (bool yes : {false, true}) {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            QVERIFY(k.open());
            const QStringList before = k.all();
            QList<Colour> asked;
            bool openWhileAsked = true;
            k.clerk.atDialog = [&](const QString&) {
                for (int n : boxes)
                    asked << k.e->colour(n);
                openWhileAsked = k.e->entryOpen();
            };
            yes ? k.clerk.d.yes() : k.clerk.d.no();
            step(*k.e);
            if (asks) {
                QCOMPARE(k.clerk.texts(), QStringList{u"Anda pasti?"_s});
                QCOMPARE(asked, QList<Colour>(boxes.size(), Colour::Red));
                QVERIFY(!openWhileAsked);
            } else {
                QCOMPARE(k.clerk.d.shown.size(), 0);
            }
            if (!yes && asks) {
                QCOMPARE(k.e->open(), Open::None);
                for (int n = 1; n <= 19; ++n) {
                    QCOMPARE(k.e->colour(n), Colour::White);
                    QVERIFY(!k.e->enabled(n));
                }
                QCOMPARE(k.all(), before);
                continue;
            }
            QCOMPARE(k.e->open(), which);
            QCOMPARE(accounts::captionOf(which, true), u"Ok"_s);
            for (int n = 1; n <= 19; ++n) {
                QCOMPARE(k.e->enabled(n), boxes.contains(n));
                QCOMPARE(k.e->colour(n), boxes.contains(n) ? Colour::Green : Colour::White);
            }
            QCOMPARE(k.clerk.focused.value(0), boxes.first());
            // Another account is not shown over an open entry.
            k.e->showAccount(1);
            QCOMPARE(k.clerk.d.last().text,
                     u"Selesaikan atau batalkan kemasukan yang terbuka dahulu."_s);
            QVERIFY(k.e->cancelEntry());
            QCOMPARE(k.e->open(), Open::None);
            QCOMPARE(k.all(), before);
            for (int n = 1; n <= 19; ++n)
                QCOMPARE(k.e->colour(n), Colour::White);
            QVERIFY(!k.e->cancelEntry()); // none is open now
            QCOMPARE(k.db.count(u"sejarah"_s), 0);
        }
    }

    // Enter: in the date of a reading while the reading is empty, on to the reading; in any
    // box of an open entry, its button; nothing while browsing.
    void enterInABox()
    {
        using E = Entries::Enter;
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        QCOMPARE(k.e->enter(7), E::Nothing);
        k.clerk.d.yes();
        k.e->bacaanBaru();
        QCOMPARE(k.e->enter(7), E::ToReading);
        QCOMPARE(k.e->enter(9), E::Press);
        k.type(9, u"154"_s);
        QCOMPARE(k.e->enter(7), E::Press);
        QVERIFY(k.e->cancelEntry());
        k.e->kemaskini();
        QCOMPARE(k.e->enter(7), E::Press);
        QCOMPARE(k.e->enter(1), E::Press);
        QVERIFY(k.e->cancelEntry());
        QCOMPARE(k.e->enter(1), E::Nothing);
    }

    // A reading: the date starts as today, the previous figures move over; stored, the boxes
    // show the account as stored, and the next reading starts with the date typed.
    void readingStoredAndShown()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        k.db.addAccount(account(u"Abu"_s));
        QVERIFY(k.open());
        k.clerk.d.yes();
        k.e->bacaanBaru();
        QCOMPARE((QStringList{k.t(6), k.t(7), k.t(8), k.t(9), k.t(10), k.t(11), k.t(13)}),
                 (QStringList{u"01/11/2026"_s, u"22/12/2026"_s, u"120"_s, {}, {}, {}, {}}));
        QCOMPARE(k.clerk.focused.last(), 7);
        k.type(9, u"154"_s);
        k.type(7, u"20/12/2026"_s);
        k.clerk.d.yes();
        QCOMPARE(k.e->bacaanBaru(), accounts::Then::Nothing);
        QCOMPARE(
            k.clerk.texts(),
            (QStringList{u"Anda pasti?"_s, u"Anda pasti dengan nilai yang telah dimasukkan?"_s}));
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.stored(u"Bacaan_semasa"_s), u"154"_s);
        QCOMPARE(k.stored(u"Tarikh_bacaan_semasa"_s), u"20/12/2026"_s);
        for (const auto& [box, field] : {std::pair{9, u"Bacaan_semasa"_s},
                                         {10, u"kegunaan"_s},
                                         {14, u"Bil_semasa"_s},
                                         {15, u"Tunggakan"_s},
                                         {17, u"Jumlah_perlu_bayar"_s}})
            QCOMPARE(k.t(box), k.stored(field));
        QCOMPARE(k.t(13), k.t(14)); // the charge follows the bill
        QCOMPARE((QStringList{k.t(10), k.t(14), k.t(17)}),
                 (QStringList{u"34.00"_s, u"19.38"_s, u"44.38"_s}));
        const auto e = k.journal(1);
        QCOMPARE(e.size(), 1);
        QCOMPARE(e[0].jenis, u"Bacaan baru"_s);
        // The next account's reading starts with the date typed, not today.
        k.e->navigate(Entries::Move::Next);
        QCOMPARE(k.e->shown().key, 2);
        k.clerk.d.yes();
        k.e->bacaanBaru();
        QCOMPARE(k.t(7), u"20/12/2026"_s);
    }

    // What a reading typed leads to before anything is stored.
    void readingNotStored_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("lastAnswer");
        QTest::addColumn<QString>("said");  // the last dialog
        QTest::addColumn<bool>("stayOpen"); // the entry stays open, the keyboard in the reading
        QTest::newRow("empty closes") << QString() << true << u"Anda pasti?"_s << false;
        QTest::newRow("Tidak closes")
            << u"154"_s << false << u"Anda pasti dengan nilai yang telah dimasukkan?"_s << false;
        QTest::newRow("letters") << u"abc"_s << true
                                 << u"Nilai dalam ruangan Bacaan Semasa bukan nombor."_s << true;
        QTest::newRow("more digits than a meter") << u"1234567890"_s << true << QString() << true;
    }
    void readingNotStored()
    {
        QFETCH(QString, typed);
        QFETCH(bool, lastAnswer);
        QFETCH(QString, said);
        QFETCH(bool, stayOpen);
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        const QStringList before = k.all();
        k.clerk.d.yes();
        k.e->bacaanBaru();
        k.type(9, typed);
        k.clerk.focused.clear();
        lastAnswer ? k.clerk.d.yes() : k.clerk.d.no();
        k.e->bacaanBaru();
        if (!said.isEmpty())
            QCOMPARE(k.clerk.d.last().text, said);
        else // the checks' own reason for a reading that is no meter's
            QCOMPARE(k.clerk.d.last().text, checks::notMeterReading(typed)->reason);
        QCOMPARE(k.e->open(), stayOpen ? Open::Bacaan : Open::None);
        if (stayOpen) {
            QCOMPARE(k.clerk.focused, QList<int>{9});
            QCOMPARE(k.t(9), typed);
        } else {
            QCOMPARE(k.all(), before);
        }
        QCOMPARE(k.stored(u"Bacaan_semasa"_s), u"120"_s);
        QCOMPARE(k.journal(1).size(), 0);
    }

    // A reading below the previous one of a meter whose digits are not known: the ways offered;
    // "Tukar Meter" closes the entry and says that window comes next.
    void readingBelowOffersTheWays()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        k.clerk.d.yes();
        k.e->bacaanBaru();
        k.type(9, u"90"_s);
        k.clerk.pick = u"Tukar Meter"_s;
        QCOMPARE(k.e->bacaanBaru(), accounts::Then::TukarMeter);
        QCOMPARE(k.clerk.d.last().kind, ScriptedDialogs::Kind::Choice);
        QVERIFY(k.clerk.d.last().buttons.contains(u"Batal"_s));
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.t(9), u"120"_s);
        QCOMPARE(k.journal(1).size(), 0);
    }

    // "Terus ke akaun berikutnya": kept in the settings; each reading stored opens the next
    // account's at once, without "Anda pasti?"; after the last the round ends, said.
    void roundGoesOn()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        k.db.addAccount(account(u"Abu"_s));
        QVERIFY(k.open());
        QVERIFY(k.e->setGoesOn(true));
        {
            store::Connection c(k.db.path());
            QVERIFY(c.open(nullptr));
            QVERIFY(counter::goesOn(c.database()));
        }
        k.clerk.d.yes();
        k.e->bacaanBaru();
        k.type(9, u"154"_s);
        k.clerk.d.yes();
        k.e->bacaanBaru();
        QCOMPARE(k.e->shown().key, 2);
        QCOMPARE(k.e->open(), Open::Bacaan);
        QCOMPARE(k.clerk.focused.last(), 7);
        QCOMPARE(k.clerk.d.shown.size(), 2); // no "Anda pasti?" for the second account
        k.type(9, u"130"_s);
        k.clerk.d.yes();
        k.e->bacaanBaru();
        QCOMPARE(k.clerk.d.last().text,
                 u"Tiada akaun berikutnya: bacaan akaun terakhir telah disimpan."_s);
        QCOMPARE(k.e->shown().key, 2);
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.stored(u"Bacaan_semasa"_s, 1), u"130"_s);
    }

    // A payment: the receipt to print when the clerk says "Ya" to it, the account as stored
    // shown; an amount of nothing closes the entry; one of three decimals stays to be mended.
    void payment_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("print");
        QTest::addColumn<bool>("stored");
        QTest::newRow("printed") << u"30"_s << true << true;
        QTest::newRow("not printed") << u"30"_s << false << true;
        QTest::newRow("zero") << u"0"_s << true << false;
        QTest::newRow("three decimals") << u"1.234"_s << true << false;
    }
    void payment()
    {
        QFETCH(QString, typed);
        QFETCH(bool, print);
        QFETCH(bool, stored);
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        k.clerk.d.yes();
        QVERIFY(!k.e->bayaran());
        k.type(18, typed);
        k.clerk.d.yes();
        print ? k.clerk.d.yes() : k.clerk.d.no();
        const auto receipt = k.e->bayaran();
        QCOMPARE(k.stored(u"BTRM"_s), stored ? u"30.00"_s : u"10.00"_s); // the last payment
        if (!stored) {
            QVERIFY(!receipt);
            QCOMPARE(k.journal(1).size(), 0);
            const bool mend = typed != u"0"_s;
            QCOMPARE(k.e->open(), mend ? Open::Bayaran : Open::None);
            if (mend)
                QCOMPARE(k.clerk.focused.last(), 18);
            return;
        }
        QCOMPARE(receipt.has_value(), print);
        QVERIFY(k.clerk.d.last().text.startsWith(u"Telah Dibayar. Cetak resit "_s));
        if (receipt)
            QVERIFY(k.clerk.d.last().text.contains(receipt->number()));
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(
            (QStringList{k.t(4), k.t(5), k.t(17), k.t(18), k.t(19)}),
            (QStringList{k.stored(u"BTRM"_s), k.stored(u"BTT"_s), k.stored(u"Jumlah_perlu_bayar"_s),
                         k.stored(u"JD"_s), k.stored(u"b"_s)}));
        QCOMPARE(k.t(17), u"-5.00"_s);
        QCOMPARE(k.journal(1).size(), 1);
    }

    // An edit refused as stale: the notice names what was typed, the account as stored is
    // shown and the edit closes; a letter in a number box keeps the edit open; the usage stored
    // is that of the usage box typed into last.
    void editSteps()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        k.e->kemaskini();
        QCOMPARE(k.e->open(), Open::Kemaskini);
        QCOMPARE(k.clerk.focused.last(), 1);
        for (int n = 1; n <= 19; ++n) {
            QVERIFY(k.e->enabled(n));
            QCOMPARE(k.e->colour(n), Colour::White);
        }
        k.type(15, u"abc"_s);
        k.e->kemaskini();
        QCOMPARE(k.clerk.d.last().text, u"Nilai dalam ruangan Tunggakan bukan nombor."_s);
        QCOMPARE(k.e->open(), Open::Kemaskini);
        QCOMPARE(k.journal(1).size(), 0);
        k.type(15, u"13.60"_s);
        k.type(10, u"5"_s);
        k.type(11, u"7"_s);
        k.e->kemaskini();
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.stored(u"kegunaan"_s).toDouble(), 7.0);

        // Another window changes the price while the edit is open.
        k.e->kemaskini();
        k.type(1, u"Ali bin Abu"_s);
        {
            store::Connection c(k.db.path());
            QVERIFY(c.open(nullptr));
            store::Accounts other(c);
            const auto a = other.read(1);
            QVERIFY(a);
            QVERIFY(other.price(*a, u"0.60"_s).ok());
        }
        k.e->kemaskini();
        QCOMPARE(
            k.clerk.d.last().text,
            store::staleText() +
                u"\r\nYang ditaip tidak disimpan: Nama \"Ali bin Abu\", No \"12\", Gerai \"Pasar\""_s);
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.t(1), u"Ali"_s);
        QCOMPARE(k.t(12), k.stored(u"harga"_s));
        QCOMPARE(k.stored(u"Nama"_s), u"Ali"_s);
    }

    // What a fixed bill's store ends in: refused by the database, the entry stays open as typed
    // with the keyboard in its box and the failure said; stale, the notice names what was typed
    // and the account as stored is shown, the entry closed.
    void storeOutcomes()
    {
        {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            k.db.failWhen(u"penuh"_s, u"BEFORE UPDATE"_s, u"bil_air"_s, {}, u"cakera penuh"_s);
            QVERIFY(k.open());
            k.clerk.d.yes().yes();
            k.e->bilTetap();
            k.type(14, u"9"_s);
            k.clerk.focused.clear();
            k.e->bilTetap();
            QVERIFY2(k.clerk.d.last().text.startsWith(u"Maklumat tidak dapat disimpan. "_s),
                     qPrintable(k.clerk.d.last().text));
            QVERIFY(k.clerk.d.last().text.endsWith(
                u"\r\nMaklumat di skrin tidak diubah; sila cuba lagi."_s));
            QCOMPARE(k.clerk.d.last().icon, ui::Icon::Critical);
            QCOMPARE(k.e->open(), Open::BilTetap);
            QCOMPARE(k.clerk.focused, QList<int>{14});
            QCOMPARE(k.t(14), u"9"_s);
            QCOMPARE(k.stored(u"Bil_semasa"_s), u"11.40"_s);
            // Once the database takes it, "Ok" stores it.
            k.db.dropFault(u"penuh"_s, u"bil_air"_s);
            k.clerk.d.yes();
            k.e->bilTetap();
            QCOMPARE(k.e->open(), Open::None);
            QCOMPARE(k.stored(u"Bil_semasa"_s), u"9.00"_s);
        }
        {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            QVERIFY(k.open());
            k.clerk.d.yes().yes();
            k.e->bilTetap();
            k.type(14, u"9"_s);
            {
                store::Connection c(k.db.path());
                QVERIFY(c.open(nullptr));
                store::Accounts other(c);
                QVERIFY(other.price(*other.read(1), u"0.60"_s).ok());
            }
            k.e->bilTetap();
            QCOMPARE(k.clerk.d.last().text,
                     store::staleText() + u"\r\nYang ditaip tidak disimpan: Bil Semasa \"9\""_s);
            QCOMPARE(k.e->open(), Open::None);
            QCOMPARE(k.t(12), u"0.60"_s);
            QCOMPARE(k.t(14), k.stored(u"Bil_semasa"_s));
            int bills = 0;
            for (const auto& e : k.journal(1))
                bills += e.jenis == u"Bil tetap"_s;
            QCOMPARE(bills, 0);
        }
    }

    // A reading refused by a figure the clerk cannot mend in it (the stored minimum charge)
    // closes the entry after saying why; nothing is stored.
    void refusalOutsideTheEntryClosesIt()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        k.db.setHarga(u"kadar_tetap"_s, u"abc"_s);
        QVERIFY(k.open());
        const QStringList before = k.all();
        k.clerk.d.yes();
        k.e->bacaanBaru();
        k.type(9, u"154"_s);
        k.e->bacaanBaru();
        QCOMPARE(k.clerk.d.last().text, u"Nilai caj minimum dalam tetapan sistem bukan nombor."_s);
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.all(), before);
        QCOMPARE(k.stored(u"Bacaan_semasa"_s), u"120"_s);
    }

    // "Padam": "Tidak" keeps the account, said; "Ya" deletes it and shows the one after it, or
    // the one before the last.
    void deletion()
    {
        for (bool yes : {false, true}) {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            k.db.addAccount(account(u"Abu"_s));
            QVERIFY(k.open());
            k.e->navigate(Entries::Move::Last);
            k.e->kemaskini();
            yes ? k.clerk.d.yes() : k.clerk.d.no();
            k.e->padam();
            QCOMPARE(k.clerk.d.shown.value(0).text,
                     u"Padam akaun Abu (Pasar 12), jumlah perlu bayar RM 25.00?"_s);
            QCOMPARE(k.clerk.d.last().text, yes ? u"Rekod Dipadam"_s : u"Rekod Tidak Dipadam!"_s);
            QCOMPARE(k.db.count(u"bil_air"_s), yes ? 1 : 2);
            QCOMPARE(k.e->open(), yes ? Open::None : Open::Kemaskini);
            QCOMPARE(k.e->shown().value(u"Nama"), yes ? u"Ali"_s : u"Abu"_s);
        }
    }

    // "Kira Semula" of the charge alone: the charge worked out is shown beside the bill, which
    // keeps its text; the ticks are cleared after.
    void chargeWorkedOutIsShown()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        k.e->kemaskini();
        k.type(12, u"1.00"_s);
        k.e->setTicks({false, true, false});
        k.e->kemaskini();
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.t(14), u"11.40"_s);
        QCOMPARE(k.t(13), u"20.00"_s);
        QCOMPARE(k.stored(u"harga"_s), u"1.00"_s);
        QVERIFY(!k.e->ticks().charge);
    }

    // "Baru": every box starts as "-" or 0, no notes nor Ref-1 of the account shown before; an
    // emptied box is said; the block typed in another spelling is offered the usual one; stored,
    // the new account is shown with its Ref-1.
    void newAccount()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s, u"Pasar Ikan"_s));
        QVERIFY(k.open());
        QVERIFY(!k.e->ref1().isEmpty());
        k.e->baru();
        QCOMPARE(k.e->open(), Open::Baru);
        QCOMPARE((QStringList{k.t(1), k.t(2), k.t(3), k.t(4), k.t(12), k.t(17)}),
                 (QStringList{u"-"_s, u"-"_s, u"-"_s, u"0"_s, u"0"_s, u"0.00"_s}));
        QVERIFY(k.e->ref1().isEmpty());
        QVERIFY(k.e->notes().isEmpty());
        k.type(2, QString());
        k.e->baru();
        QCOMPARE(k.clerk.d.last().text,
                 u"Ada ruangan yang kosong. Sila masukkan maklumat tersebut"_s);
        QCOMPARE(k.db.count(u"bil_air"_s), 1);
        k.type(1, u"Siti"_s);
        k.type(2, u"7"_s);
        k.type(3, u"pasar ikan "_s);
        k.clerk.d.yes();
        k.e->baru();
        QCOMPARE(k.clerk.d.last().text, u"Gunakan ejaan Pasar Ikan?"_s);
        QCOMPARE(k.db.count(u"bil_air"_s), 2);
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.e->shown().value(u"Nama"), u"Siti"_s);
        QCOMPARE(k.stored(u"Gerai"_s, 1), u"Pasar Ikan"_s);
        QCOMPARE(k.e->ref1().isEmpty(), false);
        QVERIFY(k.e->ref1() != u"Ref-1 : "_s);
    }

    // The moves stop at either end; the go-to finds a block as typed in any case, or says there
    // is none; with no account, a step says so and asks nothing.
    void moves()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        k.db.addAccount(account(u"Abu"_s, u"Pasar Ikan"_s));
        k.db.addAccount(account(u"Chong"_s, u"Pasar Ikan"_s));
        QVERIFY(k.open());
        QCOMPARE(k.e->blocks(), (QStringList{QString(), u"Pasar"_s, u"Pasar Ikan"_s}));
        const auto at = [&] { return k.e->shown().value(u"Nama"); };
        const std::pair<Entries::Move, QString> steps[] = {
            {Entries::Move::Next, u"Abu"_s},     {Entries::Move::Next, u"Chong"_s},
            {Entries::Move::Next, u"Chong"_s},   {Entries::Move::Previous, u"Abu"_s},
            {Entries::Move::Previous, u"Ali"_s}, {Entries::Move::Previous, u"Ali"_s},
            {Entries::Move::Last, u"Chong"_s},   {Entries::Move::First, u"Ali"_s}};
        for (const auto& [move, nama] : steps) {
            k.e->navigate(move);
            QCOMPARE(at(), nama);
            QCOMPARE(k.t(1), nama);
        }
        k.e->goTo(u" pasar ikan"_s);
        QCOMPARE(at(), u"Abu"_s);
        k.e->goTo(u"Tiada"_s);
        QCOMPARE(k.clerk.d.last().text, u"Tiada akaun bagi gerai ini."_s);
        QCOMPARE(at(), u"Abu"_s);
        QCOMPARE(k.clerk.d.shown.size(), 1);

        Desk empty;
        QVERIFY(empty.open());
        QVERIFY(!empty.e->shown().isValid());
        empty.e->bacaanBaru();
        empty.e->bayaran();
        empty.e->cetakBil();
        QCOMPARE(empty.clerk.texts(),
                 QStringList(3, u"Tiada akaun dipaparkan. Sila pilih akaun dahulu."_s));
        QCOMPARE(empty.e->open(), Open::None);
    }

    // The minimum charge: a number of 0 or more with two decimals at most is stored; anything
    // else is said, and nothing stored; an empty answer or "Batal" keeps the old one unsaid.
    void minimumCharge_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("kept");
        QTest::newRow("stored") << QVariant(u"4.50"_s) << QString() << u"4.50"_s;
        QTest::newRow("letters") << QVariant(u"abc"_s)
                                 << u"Nilai caj minimum mesti nombor, 0 atau lebih."_s << u"3"_s;
        QTest::newRow("negative") << QVariant(u"-1"_s)
                                  << u"Nilai caj minimum mesti nombor, 0 atau lebih."_s << u"3"_s;
        QTest::newRow("three decimals")
            << QVariant(u"1.234"_s) << money::refusal(money::Why::Decimals) << u"3"_s;
        QTest::newRow("empty") << QVariant(QString()) << QString() << u"3"_s;
        QTest::newRow("Batal") << QVariant() << QString() << u"3"_s;
    }
    void minimumCharge()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, said);
        QFETCH(QString, kept);
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        answer.isValid() ? k.clerk.d.type(answer.toString()) : k.clerk.d.cancel();
        k.e->cajMinimum();
        QCOMPARE(k.clerk.d.shown.value(0).text,
                 u"Nilai caj minimum sebelum ini ialah : RM3\r\nMasukkan Nilai Minimun Caj "
                 u"terbaru dibawah"_s);
        QCOMPARE(k.clerk.d.shown.size(), said.isEmpty() ? 1 : 2);
        if (!said.isEmpty())
            QCOMPARE(k.clerk.d.last().text, said);
        QCOMPARE(k.db.value(u"Harga"_s, u"kadar_tetap"_s), kept);
    }

    // Closing with an entry open: "Tidak" keeps the window and the entry; "Ya" cancels the
    // entry as its own way back does.
    void closing()
    {
        Desk k;
        k.db.addAccount(account(u"Ali"_s));
        QVERIFY(k.open());
        QVERIFY(k.e->mayClose());
        QCOMPARE(k.clerk.d.shown.size(), 0);
        const QStringList before = k.all();
        k.clerk.d.yes();
        k.e->bilTetap();
        k.type(14, u"9"_s);
        k.clerk.d.no();
        QVERIFY(!k.e->mayClose());
        QCOMPARE(k.clerk.d.last().text, u"Kemasukan belum selesai akan dibatalkan. Tutup juga?"_s);
        QCOMPARE(k.e->open(), Open::BilTetap);
        QCOMPARE(k.t(14), u"9"_s);
        k.clerk.d.yes();
        QVERIFY(k.e->mayClose());
        QCOMPARE(k.e->open(), Open::None);
        QCOMPARE(k.all(), before);
        QCOMPARE(k.stored(u"Bil_semasa"_s), u"11.40"_s);
    }

    // "Cetak Bil": the account as stored now printed, then said; a print that failed is not
    // said to be printed.
    void printBill()
    {
        for (bool fails : {false, true}) {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            QVERIFY(k.open());
            k.db.exec(u"UPDATE bil_air SET \"Nama\" = 'Ali bin Abu'"_s);
            k.clerk.printFails = fails;
            k.clerk.d.yes();
            k.e->cetakBil();
            QCOMPARE(k.clerk.paper.jobs, QStringList{u"bil"_s});
            bool named = false;
            for (const auto& t : k.clerk.paper.allTexts())
                named = named || t.joined().contains(u"Ali bin Abu"_s);
            QVERIFY(named);
            QStringList said{u"Anda pasti?"_s};
            if (!fails)
                said << u"Bil untuk Ali bin Abu dicetak"_s;
            QCOMPARE(k.clerk.texts(), said);
        }
    }

    // A fixed bill whose commit failed and could not be read back: the entry stays open as
    // typed, not typed into, the keyboard on its "Ok"; "Ok" again, once the disk works, stores
    // it once and closes the entry.
    void outcomeNotKnown()
    {
        if (TestDb::onServer())
            QSKIP("The disk of a file.");
        failing_vfs::install();
        bool seen = false;
        // The Nth sync of the store is its commit's, N by whether the WAL starts afresh.
        for (int n = 1; n <= 3 && !seen; ++n) {
            Desk k;
            k.db.addAccount(account(u"Ali"_s));
            QVERIFY(k.open());
            k.clerk.d.yes();
            k.e->bilTetap();
            k.type(14, u"9"_s);
            k.clerk.d.yes();
            k.clerk.focused.clear();
            failing_vfs::arm({failing_vfs::Op::Sync, n, failing_vfs::Error::Io, true});
            k.e->bilTetap();
            failing_vfs::disarm();
            if (!k.clerk.d.last().text.startsWith(u"Tidak dapat dipastikan"_s))
                continue;
            seen = true;
            QCOMPARE(k.e->open(), Open::BilTetap);
            QVERIFY(k.e->readOnly(14));
            QCOMPARE(k.t(14), u"9"_s);
            QCOMPARE(k.clerk.focused, QList<int>{0});
            k.clerk.d.yes();
            k.e->bilTetap();
            QCOMPARE(k.e->open(), Open::None);
            QVERIFY(!k.e->readOnly(14));
            int bills = 0;
            for (const auto& e : k.journal(1))
                bills += e.jenis == u"Bil tetap"_s;
            QCOMPARE(bills, 1);
            QCOMPARE(k.stored(u"Bil_semasa"_s), u"9.00"_s);
            QCOMPARE(k.t(14), u"9.00"_s);
        }
        QVERIFY2(seen, "No sync of the fixed bill left its outcome unknown.");
    }
};

QTEST_GUILESS_MAIN(TestEntry)
#include "test_entry.moc"
