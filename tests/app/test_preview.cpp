// Every printout of the windows through the preview when "Pratonton sebelum mencetak" is
// ticked: the bill, the batch bills, the summary report, the test page and the statement.
// "Cetak" prints what was shown and says what it always says; "Simpan PDF" writes the file and
// says that, never that anything was printed; "Tutup" prints and says nothing.
#include "accounts/form6.h"
#include "history/history.h"
#include "printing/pdf_check.h"
#include "reports/form2.h"
#include "settings/form4.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"
#include "ui/print.h"

#include <QDate>
#include <QPushButton>
#include <QtTest>
#include <functional>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using ui::PreviewChoice;

Q_DECLARE_METATYPE(kelumbar::ui::PreviewChoice)

namespace {

// One printout: the window on the database, its print button, the job it prints and what it
// says once printed (nothing for the test page and the statement).
struct Printout
{
    QString what;
    QString printedNotice;
    std::function<QWidget*(TestDb&, const ui::Context&)> open;
    QString button;
    bool asks = true; // "Anda pasti?" first
};

template <typename W> QWidget* shown(W* w)
{
    if (!w->load()) {
        delete w;
        return nullptr;
    }
    w->show();
    return w;
}

QMap<QString, Printout> printouts()
{
    // Accounts the checks before the bills find nothing wrong with: a reading of this cycle, a
    // usage, a total that adds up.
    const auto account = [](TestDb& db, const QString& table) {
        const QString today = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
        for (const auto& [nama, no] : {std::pair{u"Ali"_s, u"12"_s}, std::pair{u"Siti"_s, u"13"_s}})
            db.addAccount({{u"Nama"_s, nama},
                           {u"No"_s, no},
                           {u"Gerai"_s, u"Pasar"_s},
                           {u"BTRM"_s, u"40.00"_s},
                           {u"Tarikh_bacaan_semasa"_s, today},
                           {u"Bacaan_dahulu"_s, u"100"_s},
                           {u"Bacaan_semasa"_s, u"120"_s},
                           {u"kegunaan"_s, u"20.00"_s},
                           {u"Bil_semasa"_s, u"11.40"_s},
                           {u"Tunggakan"_s, u"13.60"_s},
                           {u"lain_lain"_s, u"0.00"_s},
                           {u"Jumlah_perlu_bayar"_s, u"25.00"_s}},
                          table);
    };
    return {
        {u"bill"_s,
         {u"bil"_s, u"Bil untuk Ali dicetak"_s,
          [=](TestDb& db, const ui::Context& c) {
              account(db, u"bil_air"_s);
              return shown(new accounts::Form6(c));
          },
          u"Command3"_s}},
        {u"batch bills"_s,
         {u"bil"_s, u"2 bil dicetak"_s,
          [=](TestDb& db, const ui::Context& c) {
              account(db, u"bil_air_aktif"_s);
              return shown(new reports::Form2(c));
          },
          u"Command5"_s}},
        {u"summary report"_s,
         {u"laporan"_s,
          {},
          [=](TestDb& db, const ui::Context& c) {
              account(db, u"bil_air_aktif"_s);
              return shown(new reports::Form2(c));
          },
          u"Command2"_s}},
        {u"test page"_s,
         {u"ujian"_s,
          {},
          [](TestDb&, const ui::Context& c) { return shown(new settings::Form4(c)); },
          u"Command2"_s,
          false}},
        {u"statement"_s,
         {u"penyata"_s,
          {},
          [=](TestDb& db, const ui::Context& c) -> QWidget* {
              account(db, u"bil_air"_s);
              if (!storeAs(db.path(), keyOf(db), store::journal::Kind::Bayaran,
                           {{u"BTRM"_s, u"5.00"_s}}))
                  return nullptr;
              return history::showStatement(c, keyOf(db), nullptr);
          },
          u"Command1"_s}},
    };
}

struct Run
{
    TestDb db;
    std::optional<JournalClock> clock; // each run's account entries at the same times
    ScriptedDialogs dialogs;
    printing::RecordingSurface printer;
    std::unique_ptr<QWidget> window;

    Run(const Printout& p, bool preview)
    {
        if (preview) {
            store::Connection conn(db.path());
            QString error;
            if (!conn.open(&error) ||
                !store::settings::store(conn, ui::kPratonton, u"1"_s, u"0"_s, &error))
                qWarning("%s", qPrintable(error));
        }
        clock.emplace();
        window.reset(p.open(
            db, {db.path(), &dialogs, [this](const QString& what) { return printer.job(what); }}));
        dialogs.clear();
    }
    // The button pressed, "Ya" to its question, then the answers given.
    void press(const Printout& p, const std::function<void(ScriptedDialogs&)>& answers = {})
    {
        if (p.asks)
            dialogs.yes();
        if (answers)
            answers(dialogs);
        window->findChild<QPushButton*>(p.button)->click();
    }
    // The texts of the dialogs shown after the question, if any.
    QStringList said(const Printout& p) const
    {
        QStringList out;
        for (qsizetype i = p.asks ? 1 : 0; i < dialogs.shown.size(); ++i)
            out << dialogs.shown[i].text;
        return out;
    }
};

QStringList contents(const printing::RecordingSurface::Document& d)
{
    QStringList out{QString::number(d.pages)};
    for (const auto& t : d.texts)
        out << u"%1 %2,%3 %4 %5"_s.arg(t.page).arg(t.x).arg(t.y).arg(t.size).arg(
            t.texts.join(u"|"_s));
    for (const auto& l : d.lines)
        out << u"line %1 %2,%3 %4,%5 %6"_s.arg(l.page).arg(l.x).arg(l.y).arg(l.dx).arg(l.dy).arg(
            l.orientation);
    return out;
}

} // namespace

class TestPreview : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everyPrintout_data()
    {
        QTest::addColumn<QString>("printout");
        QTest::addColumn<PreviewChoice>("choice");
        for (const QString& name : printouts().keys())
            for (auto [label, choice] : {std::pair{u"Cetak"_s, PreviewChoice::Cetak},
                                         std::pair{u"Simpan PDF"_s, PreviewChoice::SimpanPdf},
                                         std::pair{u"Tutup"_s, PreviewChoice::Tutup}})
                QTest::addRow("%s, %s", qPrintable(name), qPrintable(label)) << name << choice;
    }
    void everyPrintout()
    {
        QFETCH(QString, printout);
        QFETCH(PreviewChoice, choice);
        const Printout p = printouts().value(printout);
        // The same printout with the tick off: what the printer gets and what is said then.
        Run plain(p, false);
        QVERIFY(plain.window);
        plain.press(p);
        QCOMPARE(plain.printer.documents.size(), 1);
        QVERIFY(plain.printer.documents[0].pages > 0);
        const QStringList saidPlain = plain.said(p);

        Run run(p, true);
        QVERIFY(run.window);
        const QString pdf = run.db.folder() + u"/cetakan-saya.pdf"_s;
        run.press(p, [&](ScriptedDialogs& d) {
            d.preview(choice);
            if (choice == PreviewChoice::SimpanPdf)
                d.file(pdf);
        });

        const qsizetype at = p.asks ? 1 : 0;
        QVERIFY(run.dialogs.shown.size() > at);
        const auto& preview = run.dialogs.shown[at];
        QCOMPARE(preview.kind, ScriptedDialogs::Kind::Preview);
        // What the preview showed is what the printer gets.
        QCOMPARE(contents(preview.drawn), contents(plain.printer.documents[0]));
        QStringList after = run.said(p).mid(1);
        switch (choice) {
        case PreviewChoice::Cetak:
            QCOMPARE(run.printer.jobs, QStringList{p.what});
            QCOMPARE(contents(run.printer.documents.value(0)), contents(preview.drawn));
            QCOMPARE(after, saidPlain);
            break;
        case PreviewChoice::SimpanPdf:
            QVERIFY(run.printer.jobs.isEmpty());
            QCOMPARE(after.size(), 2); // the file chooser, where the file went
            QVERIFY(after[1].endsWith(pdf));
            QCOMPARE(PdfCheck(pdf).pages(), preview.drawn.pages);
            break;
        case PreviewChoice::Tutup:
            QVERIFY(run.printer.jobs.isEmpty());
            QVERIFY(after.isEmpty());
            break;
        }
        if (!p.printedNotice.isEmpty()) {
            QCOMPARE(saidPlain.contains(p.printedNotice), true);
            QCOMPARE(after.contains(p.printedNotice), choice == PreviewChoice::Cetak);
        }
    }
};

QTEST_MAIN(TestPreview)
#include "test_preview.moc"
