// The benchmarks: every step a clerk waits on, beside its bare baseline, at 1,000 to 100,000
// accounts. Prints one table and writes the same as CSV. Asserts nothing about time.
#include "accounts/form6.h"
#include "datagen.h"
#include "groups.h"
#include "printing/qt_surface.h"
#include "printing/recording_surface.h"
#include "reports/form2.h"
#include "stats.h"
#include "store/engine/sqlite_handle.h"
#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/reads/kept.h"
#include "store/schema/connection.h"
#include "store/schema/schema.h"
#include "support/scripted_dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <cstdio>
#include <optional>
#include <poll.h>
#include <sqlite3.h>
#include <xcb/xcb.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;

namespace {

struct Result
{
    QString operation;
    QString order; // "kunci": the kept order is the order of the keys; "susun": it is not
    int size;
    bench::Stat stat;
    std::optional<bench::Stat> baseline;
    QString unit = u"ms"_s;
};

QList<Result> results;
QString currentOrder = u"kunci"_s;

void reportRow(const QString& op, int size, bench::Stat s, std::optional<bench::Stat> base,
               const QString& unit)
{
    results.append({op, currentOrder, size, s, base, unit});
    const QString ratio =
        base && base->median > 0 ? QString::number(s.median / base->median, 'f', 2) : u"-"_s;
    std::printf("%-40s %5s %7d %10.2f %9.2f %10s %7s %s\n", qPrintable(op),
                qPrintable(currentOrder), size, s.median, s.spread,
                base ? qPrintable(QString::number(base->median, 'f', 2)) : "-", qPrintable(ratio),
                qPrintable(unit));
    std::fflush(stdout);
}

// Lets the window system deliver what is pending (activation, repaint), as the event loop would.
void settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

template <typename T> T* child(QWidget* w, const QString& name)
{
    return w->findChild<T*>(name);
}

// One SQL scan, read straight from SQLite as cheaply as it can be: the bare cost of reading
// the rows once. Each row's first column is read as text.
bench::Stat scanBaseline(const QString& path, const QString& sql, const QStringList& binds,
                         int runs)
{
    store::Connection c(path);
    c.open(nullptr);
    sqlite3* h = store::sqliteHandle(c.database());
    const QByteArray text = sql.toUtf8();
    QList<QByteArray> values;
    for (const auto& b : binds)
        values << b.toUtf8();
    return bench::measure(runs, {}, [&] {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(h, text.constData(), int(text.size()), &st, nullptr);
        for (int i = 0; i < values.size(); ++i)
            sqlite3_bind_text(st, i + 1, values[i].constData(), int(values[i].size()),
                              SQLITE_STATIC);
        qint64 n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            n += sqlite3_column_text(st, 0) != nullptr && sqlite3_column_bytes(st, 0) > 0;
        sqlite3_finalize(st);
        Q_UNUSED(n);
    });
}

void execSql(const QString& path, const QString& sql)
{
    store::Connection c(path);
    c.open(nullptr);
    QSqlQuery q(c.database());
    q.exec(sql);
}

QString aktifColumns()
{
    return u"Nama, No, Gerai, BTRM, BTT, Tarikh_bacaan_dahulu, Tarikh_bacaan_semasa, "
           u"Bacaan_dahulu, "
           "Bacaan_semasa, kegunaan, harga, Bil_semasa, Tunggakan, lain_lain, Jumlah_perlu_bayar, b"_s;
}

ui::Context contextFor(const QString& path, ScriptedDialogs& dialogs, const QString& pdfFolder)
{
    return ui::Context{path, &dialogs,
                       [pdfFolder](const QString& what) -> std::unique_ptr<printing::Surface> {
                           return std::make_unique<printing::QtSurface>(
                               what, pdfFolder, pdfFolder + u"/"_s + what + u".pdf"_s);
                       }};
}

void benchAccountScreen(const bench::Generated& g, int size)
{
    const int runs = size >= 100000 ? 7 : 15;
    ScriptedDialogs dialogs;
    QTemporaryDir pdf;
    const auto ctx = contextFor(g.path, dialogs, pdf.path());

    // 1. Opening up to the first account shown.
    accounts::Form6* form = nullptr;
    const auto open = bench::measure(
        runs,
        [&] {
            delete form;
            form = nullptr;
        },
        [&] {
            form = new accounts::Form6(ctx);
            form->load();
            form->show();
            form->activateWindow();
            settle();
        });
    report(u"1 open account screen"_s, size, open,
           scanBaseline(g.path, u"SELECT Gerai FROM bil_air ORDER BY turutan"_s, {}, runs));

    auto* next = child<QPushButton>(form, u"Command15"_s);
    auto* first = child<QPushButton>(form, u"Command13"_s);
    auto* last = child<QPushButton>(form, u"Command16"_s);
    // Each step is timed up to the repaint that shows its result, as the operator waits for it.
    const auto click = [](QPushButton* b) {
        return [b] {
            b->click();
            settle();
        };
    };
    report(u"2 next account (>)"_s, size, bench::measure(runs * 4, {}, click(next)));
    report(u"2 first account (<<)"_s, size, bench::measure(runs * 2, click(last), click(first)));
    report(u"2 last account (>>)"_s, size, bench::measure(runs * 2, click(first), click(last)));

    // Back to the account screen from another window of the program: its activation.
    QWidget other;
    report(u"2 return to the account screen"_s, size,
           bench::measure(
               runs,
               [&] {
                   other.show();
                   other.activateWindow();
                   settle();
               },
               [&] {
                   form->activateWindow();
                   settle();
               }));
    other.hide();

    // The next account right after another window (another connection) stored an account.
    store::Connection elsewhere(g.path);
    elsewhere.open(nullptr);
    store::Accounts others(elsewhere);
    int stores = 0;
    report(u"2 next account after another store"_s, size,
           bench::measure(
               runs * 2,
               [&] {
                   if (auto a = others.read(qint64(1 + (stores++ * 7919) % size)))
                       others.fixedBill(*a, u"1.00"_s);
               },
               click(next)));

    // 3. Go-to the last block.
    auto* combo = child<QComboBox>(form, u"Combo1"_s);
    auto* go = child<QPushButton>(form, u"Command7"_s);
    report(u"3 go to the last block"_s, size,
           bench::measure(
               runs,
               [&] {
                   click(first)();
                   combo->setEditText(g.lastBlock);
               },
               click(go)),
           scanBaseline(
               g.path,
               u"SELECT turutan FROM bil_air WHERE UPPER(Gerai) = ? ORDER BY turutan LIMIT 1"_s,
               {g.lastBlock.toUpper()}, runs));

    // 4. Storing an edit: "Kemaskini", a name typed, then "Simpan" up to the screen showing
    // what was stored.
    auto* nama = child<QLineEdit>(form, u"Text1"_s);
    auto* kemaskini = child<QPushButton>(form, u"Command5"_s);
    int k = 0;
    report(u"4 store an edit (Simpan)"_s, size,
           bench::measure(
               runs * 2,
               [&] {
                   click(first)();
                   kemaskini->click();
                   nama->setText(u"Nama Baru %1"_s.arg(++k));
               },
               click(kemaskini)));

    // "Baru", a block near the start typed, then "Ok": the account placed after the last of its
    // block.
    auto* baru = child<QPushButton>(form, u"Command6"_s);
    auto* gerai = child<QLineEdit>(form, u"Text3"_s);
    report(u"4 Baru then Ok"_s, size,
           bench::measure(
               runs,
               [&] {
                   baru->click();
                   gerai->setText(g.blocks.value(1));
               },
               click(baru)));

    // "Cari": a part of a name of one, three and eight letters typed into the box at once.
    auto* cari = child<QLineEdit>(form, u"TextCari"_s);
    for (const QString& typed : {u"a"_s, u"bin"_s, u"binti ha"_s})
        report(
            u"6 Cari, %1 letter%2"_s.arg(typed.size()).arg(typed.size() > 1 ? u"s"_s : QString()),
            size,
            bench::measure(
                runs, [&] { cari->clear(); },
                [&] {
                    cari->setText(typed);
                    settle();
                }));
    cari->clear();
    delete form;
}

void benchReportWindow(const bench::Generated& g, int size)
{
    const int runs = size >= 100000 ? 9 : 15;
    ScriptedDialogs dialogs;
    QTemporaryDir pdf;
    const auto ctx = contextFor(g.path, dialogs, pdf.path());
    auto* form = new reports::Form2(ctx);
    form->load();
    form->show();
    form->activateWindow();
    settle();

    // 5. "Lihat" with "Semua": every account into the selection.
    auto* combo1 = child<QComboBox>(form, u"Combo1"_s);
    auto* lihat = child<QPushButton>(form, u"Command1"_s);
    const QString cols = aktifColumns();
    // The bulk copy works on a copy of the file: its writes would otherwise be another
    // connection's writes to the window, which then reads its lists again.
    const QString bulkPath = g.path + u".bulk"_s;
    for (const auto& s : {u""_s, u"-wal"_s, u"-shm"_s})
        QFile::remove(bulkPath + s);
    QFile::copy(g.path, bulkPath);
    store::Connection c(bulkPath);
    c.open(nullptr);
    const auto [copy, bulk] = bench::measureInTurn(
        runs, [&] { combo1->setEditText(u"Semua"_s); },
        [&] {
            lihat->click();
            settle();
        },
        {},
        [&] {
            c.write(
                [&](QSqlDatabase& db, QSqlError&) {
                    QSqlQuery q(db);
                    // Emptied as cheaply as SQLite can: freed pages are not overwritten.
                    q.exec(u"PRAGMA secure_delete = FAST"_s);
                    q.exec(u"DELETE FROM bil_air_aktif"_s);
                    return q.exec(
                        u"INSERT INTO bil_air_aktif (%1) SELECT %1 FROM bil_air ORDER BY turutan"_s
                            .arg(cols));
                },
                nullptr);
        });
    report(u"5 Lihat Semua (copy into the selection)"_s, size, copy, bulk);
    // Leave the selection as the window made it.
    combo1->setEditText(u"Semua"_s);
    lihat->click();
    settle();

    // 6. Totals of the largest block.
    auto* combo2 = child<QComboBox>(form, u"Combo2"_s);
    const int idx = combo2->findText(g.largestBlock);
    report(
        u"6 totals of the largest block"_s, size,
        bench::measure(runs * 2, {},
                       [&] {
                           combo2->setCurrentIndex(idx);
                           Q_EMIT combo2->activated(idx);
                           settle();
                       }),
        scanBaseline(
            g.path,
            u"SELECT Bil_semasa, Tunggakan, lain_lain, Jumlah_perlu_bayar, BTRM FROM bil_air_aktif "
            "WHERE Gerai = ? ORDER BY turutan"_s,
            {g.largestBlock}, runs * 2));
    delete form;

    // 7. Opening the report window with the whole selection in the grid.
    reports::Form2* w = nullptr;
    report(u"7 open report window, whole selection"_s, size,
           bench::measure(
               runs,
               [&] {
                   delete w;
                   w = nullptr;
               },
               [&] {
                   w = new reports::Form2(ctx);
                   w->load();
                   w->show();
                   w->activateWindow();
                   settle();
               }));
    delete w;
}

// Presses a button of the report window; when the checks before printing name accounts, the
// printing goes on past them with "Cetak Juga", as a clerk who has seen them would.
void pressWithChecks(QWidget* form, const QString& button)
{
    child<QPushButton>(form, button)->click();
    for (auto* w : form->findChildren<QDialog*>(u"Semakan"_s))
        if (w->isVisible())
            w->accept();
}

// 8. The summary report and the batch bills of 1,000 accounts into a PDF, beside a plain
// QPainter loop that draws the same texts at the same places.
void benchPrinting(const bench::Generated& g)
{
    const int runs = 9;
    ScriptedDialogs dialogs;
    QTemporaryDir pdf;
    execSql(g.path, u"DELETE FROM bil_air_aktif"_s);
    execSql(
        g.path,
        u"INSERT INTO bil_air_aktif (%1) SELECT %1 FROM bil_air ORDER BY turutan LIMIT 1000"_s.arg(
            aktifColumns()));

    for (const auto& [name, button, what] :
         {std::tuple{u"8 summary report, 1,000 accounts, PDF"_s, u"Command2"_s, u"laporan"_s},
          std::tuple{u"8 batch bills, 1,000 accounts, PDF"_s, u"Command5"_s, u"bil"_s}}) {
        // What the window draws, recorded once, is what the bare loop draws.
        printing::RecordingSurface recorder(16000, 11200);
        {
            ScriptedDialogs d;
            ui::Context rec{g.path, &d,
                            [&recorder](const QString& what) { return recorder.job(what); }};
            auto* w = new reports::Form2(rec);
            w->load();
            d.yes();
            pressWithChecks(w, button);
            delete w;
        }
        // The same texts and lines at the same places, each page in its orientation and the
        // margins the surface works in; a font is made when it changes, as a plain loop would.
        const auto doc = recorder.documents.value(0);
        const auto plainLoop = [&] {
            QPrinter printer(QPrinter::HighResolution);
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(pdf.filePath(u"bare-%1.pdf"_s.arg(what)));
            printer.setPageSize(QPageSize(QPageSize::A4));
            printer.setFullPage(false);
            const auto orientationOf = [&](int page) {
                return doc.orientations.value(page - 1) == 2 ? QPageLayout::Landscape
                                                             : QPageLayout::Portrait;
            };
            printer.setPageOrientation(orientationOf(1));
            QPainter p(&printer);
            p.setPen(QPen(Qt::black, 0));
            const double scale = printer.resolution() / 1440.0;
            int page = 1;
            qsizetype line = 0;
            QString family;
            float size = -1;
            bool bold = false;
            double ascent = 0;
            const auto toPage = [&](int next) {
                // Lines go out with the texts of their page, before the page is left.
                for (; line < doc.lines.size() && doc.lines[line].page == page; ++line) {
                    const auto& l = doc.lines[line];
                    p.drawLine(QPointF(l.x * scale, l.y * scale),
                               QPointF((l.x + l.dx) * scale, (l.y + l.dy) * scale));
                }
                while (page < next) {
                    ++page;
                    printer.setPageOrientation(orientationOf(page));
                    printer.newPage();
                }
            };
            for (const auto& t : doc.texts) {
                if (t.page != page)
                    toPage(t.page);
                if (t.font != family || t.size != size || t.bold != bold) {
                    family = t.font;
                    size = t.size;
                    bold = t.bold;
                    QFont f(family);
                    f.setStyleHint(QFont::SansSerif);
                    f.setPointSizeF(size);
                    f.setBold(bold);
                    p.setFont(f);
                    ascent = QFontMetricsF(f, &printer).ascent();
                }
                p.drawText(QPointF(t.x * scale, t.y * scale + ascent), t.joined());
            }
            toPage(doc.pages);
            p.end();
        };
        const auto ctx = contextFor(g.path, dialogs, pdf.path());
        auto* form = new reports::Form2(ctx);
        form->load();
        const auto [real, bare] = bench::measureInTurn(
            runs, [&] { dialogs.yes(); }, [&] { pressWithChecks(form, button); }, {}, plainLoop);
        delete form;
        report(name, 1000, real, bare);
    }
}

// Waits for the first top-level window that a started process maps on the X server.
double msToFirstWindow(xcb_connection_t* conn, const QString& program, const QStringList& args,
                       const QProcessEnvironment& env)
{
    while (xcb_generic_event_t* e = xcb_poll_for_event(conn))
        free(e);
    QProcess p;
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    double ms = -1;
    const int fd = xcb_get_file_descriptor(conn);
    while (ms < 0 && t.elapsed() < 20000) {
        pollfd pfd{fd, POLLIN, 0};
        ::poll(&pfd, 1, 50);
        while (xcb_generic_event_t* e = xcb_poll_for_event(conn)) {
            if ((e->response_type & 0x7f) == XCB_MAP_NOTIFY && ms < 0)
                ms = double(t.nsecsElapsed()) / 1e6;
            free(e);
        }
    }
    p.kill();
    p.waitForFinished();
    return ms;
}

// 9. The program's start up to the login window, as a whole process, under Xvfb.
void benchStart(const QString& kelumbar, const QString& bare, const bench::Generated& g, int size)
{
    const int display = 97;
    QProcess xvfb;
    xvfb.start(u"Xvfb"_s, {u":%1"_s.arg(display), u"-screen"_s, u"0"_s, u"1280x1024x24"_s,
                           u"-nolisten"_s, u"tcp"_s});
    if (!xvfb.waitForStarted(5000)) {
        std::printf("9 program start: skipped, Xvfb could not be started\n");
        return;
    }
    xcb_connection_t* conn = nullptr;
    for (int i = 0; i < 100; ++i) {
        QThread::msleep(50);
        conn = xcb_connect(qPrintable(u":%1"_s.arg(display)), nullptr);
        if (!xcb_connection_has_error(conn))
            break;
        xcb_disconnect(conn);
        conn = nullptr;
    }
    if (!conn) {
        std::printf("9 program start: skipped, no X connection\n");
        return;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(conn)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(conn, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(conn);

    QTemporaryDir home;
    const QString data = home.filePath(u".local/share/kelumbar"_s);
    QDir().mkpath(data);
    QFile::copy(g.path, data + u"/bil air.db"_s);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"DISPLAY"_s, u":%1"_s.arg(display));
    env.insert(u"QT_QPA_PLATFORM"_s, u"xcb"_s);
    env.insert(u"HOME"_s, home.path());
    env.remove(u"XDG_DATA_HOME"_s);

    QList<double> prog, base, text;
    for (int i = 0; i < 31; ++i) {
        // The killed program leaves its lock behind; a program closed normally does not.
        QFile::remove(data + u"/bil air.db.lock"_s);
        prog << msToFirstWindow(conn, kelumbar, {}, env);
        base << msToFirstWindow(conn, bare, {}, env);
        text << msToFirstWindow(conn, bare, {u"--text"_s}, env);
    }
    report(u"9 program start to the login window"_s, size, bench::summarise(prog),
           bench::summarise(base));
    // For reading the row above: what showing any text at all adds to the bare window.
    report(u"9 bare window with one line of text"_s, size, bench::summarise(text),
           bench::summarise(base));
    xcb_disconnect(conn);
    xvfb.terminate();
    xvfb.waitForFinished();
}

long peakRssKib()
{
    QFile f(u"/proc/self/status"_s);
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Child mode: opens one window over the database and prints the peak resident set.
int rssChild(const QString& which, const QString& path)
{
    ScriptedDialogs dialogs;
    ui::Context ctx{path, &dialogs, {}};
    QWidget* w = nullptr;
    if (which == u"account") {
        auto* f = new accounts::Form6(ctx);
        f->load();
        w = f;
    } else if (which == u"report") {
        auto* f = new reports::Form2(ctx);
        f->load();
        w = f;
    } else {
        w = new QWidget;
        // The bare window that shows one line of text: Qt's font database loaded, as every
        // window of the program loads it.
        if (which == u"text")
            (new QVBoxLayout(w))->addWidget(new QLabel(u"Katalaluan"_s));
    }
    w->show();
    w->activateWindow();
    settle();
    if (which == u"account") {
        child<QPushButton>(w, u"Command16"_s)->click();
        child<QPushButton>(w, u"Command13"_s)->click();
    } else if (which == u"report") {
        if (auto* grid = child<QTableView>(w, u"DataGrid1"_s))
            grid->scrollToBottom();
        settle();
    }
    std::printf("%ld\n", peakRssKib());
    delete w;
    return 0;
}

void benchMemory(const bench::Generated& g, int size)
{
    execSql(g.path, u"DELETE FROM bil_air_aktif"_s);
    execSql(g.path, u"INSERT INTO bil_air_aktif (%1) SELECT %1 FROM bil_air ORDER BY turutan"_s.arg(
                        aktifColumns()));
    // Written straight into the table: what the store keeps beside the selection (its count
    // among it) made from the rows, as "Lihat" would have left it.
    {
        store::Connection c(g.path);
        c.open(nullptr);
        c.write(
            [](QSqlDatabase& db, QSqlError& err) { return store::kept::rebuildSelection(db, err); },
            nullptr);
    }
    auto run = [&](const QString& which) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {u"--rss"_s, which, g.path});
        p.waitForFinished(120000);
        return p.readAllStandardOutput().trimmed().toDouble() / 1024.0;
    };
    // Each in a fresh process, five times: the peak varies a little with the allocator.
    auto peak = [&](const QString& which) {
        QList<double> mib;
        for (int i = 0; i < 5; ++i)
            mib << run(which);
        return bench::summarise(mib);
    };
    const auto base = peak(u"bare"_s), text = peak(u"text"_s);
    const auto account = peak(u"account"_s), reportWindow = peak(u"report"_s);
    report(u"10 peak memory, account screen"_s, size, account, base, u"MiB"_s);
    report(u"10 peak memory, report window"_s, size, reportWindow, base, u"MiB"_s);
    // Beside a bare window that shows a line of text: what each window costs beyond Qt's fonts.
    report(u"10 peak memory, account screen (baseline: a window with text)"_s, size, account, text,
           u"MiB"_s);
    report(u"10 peak memory, report window (baseline: a window with text)"_s, size, reportWindow,
           text, u"MiB"_s);
}

// 11. The WAL file while the report window stays open on the whole selection and another
// window stores accounts, one store at a time as the account screen does. SQLite starts the
// WAL again from its beginning only when no read is left open; a read that the window keeps
// open lets it grow with every store.
void benchWal(const bench::Generated& g, int size)
{
    execSql(g.path, u"DELETE FROM bil_air_aktif"_s);
    execSql(g.path, u"INSERT INTO bil_air_aktif (%1) SELECT %1 FROM bil_air ORDER BY turutan"_s.arg(
                        aktifColumns()));
    execSql(g.path, u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
    const QString wal = g.path + u"-wal"_s;
    const auto kib = [&] { return double(QFileInfo(wal).size()) / 1024.0; };

    ScriptedDialogs dialogs;
    auto* form = new reports::Form2(ui::Context{g.path, &dialogs, {}});
    form->load();
    form->show();
    form->activateWindow();
    settle();

    store::Cursor accounts(g.path, store::bilAir());
    accounts.open(nullptr);
    QList<double> ms;
    int stored = 0;
    for (int target : {1000, 2000}) {
        for (; stored < target; ++stored) {
            QElapsedTimer t;
            t.start();
            accounts.Edit();
            accounts.setField(u"Nama", u"Nama Baru %1"_s.arg(stored));
            accounts.Update();
            ms << double(t.nsecsElapsed()) / 1e6;
            if (!accounts.MoveNext() || !accounts.hasRow())
                accounts.MoveFirst();
            settle(); // the report window's own events, as when it stays open on the screen
        }
        report(u"11 WAL after %1 stores, report open"_s.arg(target), size,
               bench::summarise({kib()}), std::nullopt, u"KiB"_s);
    }
    report(u"11 one account store, report open"_s, size, bench::summarise(ms));
    delete form;
}

void writeCsv(const QString& file)
{
    QFile f(file);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    QTextStream out(&f);
    out << "operation,order,size,median,spread,baseline,ratio,unit\n";
    for (const auto& r : std::as_const(results)) {
        out << '"' << r.operation << "\"," << r.order << ',' << r.size << ','
            << QString::number(r.stat.median, 'f', 3) << ','
            << QString::number(r.stat.spread, 'f', 3) << ','
            << (r.baseline ? QString::number(r.baseline->median, 'f', 3) : QString()) << ','
            << (r.baseline && r.baseline->median > 0
                    ? QString::number(r.stat.median / r.baseline->median, 'f', 3)
                    : QString())
            << ',' << r.unit << '\n';
    }
}

// The offscreen platform says at every fixed-size window that it cannot pass size hints on.
void quiet(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (!message.contains(u"propagateSizeHints"_s) && type != QtDebugMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void bench::report(const QString& op, int size, Stat s, std::optional<Stat> base,
                   const QString& unit)
{
    reportRow(op, size, s, base, unit);
}

int main(int argc, char** argv)
{
    qInstallMessageHandler(quiet);
    if (argc >= 4 && qstrcmp(argv[1], "--rss") == 0) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        return rssChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // --pg-counter LOCATION STORES SEED ACCOUNTS START: one counter of the pg group's load.
    if (argc >= 7 && qstrcmp(argv[1], "--pg-counter") == 0)
        return bench::pgCounter(app.arguments().mid(2));
    // --generate FOLDER N: only writes the database of N accounts, for profiling by hand.
    if (argc >= 4 && qstrcmp(argv[1], "--generate") == 0) {
        std::printf(
            "%s\n",
            qPrintable(bench::generate(QString::fromLocal8Bit(argv[2]), atoi(argv[3])).path));
        return 0;
    }
    QList<int> sizes{1000, 10000, 100000};
    const QStringList args = app.arguments();
    if (const auto i = args.indexOf(u"--sizes"_s); i > 0 && i + 1 < args.size()) {
        sizes.clear();
        for (const auto& s : args[i + 1].split(u','))
            sizes << s.toInt();
    }
    // --only account,report,printing,start,memory,wal,journal,blocks,backup,receipts,checks,bank,
    // arrears,readings,pg,startchecks runs those groups alone.
    QStringList only{u"account"_s, u"report"_s,   u"printing"_s, u"start"_s,
                     u"memory"_s,  u"wal"_s,      u"journal"_s,  u"blocks"_s,
                     u"backup"_s,  u"receipts"_s, u"checks"_s,   u"bank"_s,
                     u"arrears"_s, u"readings"_s, u"pg"_s,       u"startchecks"_s};
    if (const auto i = args.indexOf(u"--only"_s); i > 0 && i + 1 < args.size())
        only = args[i + 1].split(u',');
    QString csv = u"bench-results.csv"_s;
    if (const auto i = args.indexOf(u"--csv"_s); i > 0 && i + 1 < args.size())
        csv = args[i + 1];
    const QString dir = QFileInfo(QCoreApplication::applicationFilePath()).absolutePath();

    // --data FOLDER: the files are made there and kept; a file that takes long to make (the
    // arrears' journal) is made once and taken again by later runs.
    QTemporaryDir temporary;
    QString data = temporary.path();
    if (const auto i = args.indexOf(u"--data"_s); i > 0 && i + 1 < args.size())
        data = QDir(args[i + 1]).absolutePath();
    std::printf("%-40s %5s %7s %10s %9s %10s %7s\n", "operation", "order", "size", "median",
                "spread", "baseline", "ratio");
    bench::Generated smallest;
    for (int size : sizes) {
        const auto g = bench::generate(data, size);
        if (size == sizes.first())
            smallest = g;
        if (only.contains(u"account"_s))
            benchAccountScreen(g, size);
        if (only.contains(u"report"_s))
            benchReportWindow(g, size);
        if (only.contains(u"memory"_s))
            benchMemory(g, size);
        if (size == sizes.last() && only.contains(u"wal"_s))
            benchWal(g, size);
        if (size == sizes.last() && only.contains(u"journal"_s))
            bench::benchJournal(g, size);
        if (size == sizes.last() && only.contains(u"blocks"_s))
            bench::benchBlocks(g, size);
        if (size == sizes.last() && only.contains(u"backup"_s))
            bench::benchBackup(g, size);
        if (size == sizes.last() && only.contains(u"receipts"_s))
            bench::benchReceipts(g, size);
        if (size == sizes.last() && only.contains(u"bank"_s))
            bench::benchBank(g, size);
        // The checks at every size: how they grow with the accounts beside their bare reads.
        if (only.contains(u"checks"_s))
            bench::benchChecks(g, size);
        if (size == sizes.last() && only.contains(u"readings"_s))
            bench::benchReadings(g, size);
        if (size == sizes.last() && only.contains(u"arrears"_s))
            bench::benchArrears(g, size);
        if (size == sizes.last() && only.contains(u"pg"_s))
            bench::benchPg(g, size);
        if (size == sizes.last() && only.contains(u"startchecks"_s))
            bench::benchStartChecks(g, size);
        // The same steps on a file whose kept order is far from the order of its keys.
        if (only.contains(u"account"_s) || only.contains(u"report"_s)) {
            currentOrder = u"susun"_s;
            const auto s = bench::generate(data, size, true);
            if (only.contains(u"account"_s))
                benchAccountScreen(s, size);
            if (only.contains(u"report"_s))
                benchReportWindow(s, size);
            currentOrder = u"kunci"_s;
        }
    }
    if (only.contains(u"printing"_s))
        benchPrinting(smallest);
    if (only.contains(u"start"_s))
        benchStart(dir + u"/../src/app/kelumbar"_s, dir + u"/bare_window"_s, smallest,
                   sizes.first());
    writeCsv(csv);
    std::printf("CSV: %s\n", qPrintable(QFileInfo(csv).absoluteFilePath()));
    return 0;
}
