// ui::print, the one way of every printout: straight to the printer with the preview setting
// off; with it on the preview first, whose "Cetak" prints, "Simpan PDF" writes a file the clerk
// picks and "Tutup" prints and says nothing. The real preview window shows the pages the
// printer surface draws.
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "store/operations/settings.h"
#include "store/schema/connection.h"
#include "support/faults.h"
#include "support/scripted_dialogs.h"
#include "support/testdb.h"
#include "ui/print.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLabel>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using printing::RecordingSurface;
using ui::PreviewChoice;

Q_DECLARE_METATYPE(kelumbar::ui::PreviewChoice)

namespace {

// A document of three landscape pages, a text and a line on each.
void threePages(printing::Surface& s)
{
    s.Orientation(2);
    s.ScaleLeft(0);
    s.ScaleTop(0);
    s.FontName(u"Verdana"_s);
    s.FontSize(10);
    for (int page = 1; page <= 3; ++page) {
        if (page > 1)
            s.NewPage();
        s.CurrentX(1000);
        s.CurrentY(float(500 * page));
        s.Print(u"Halaman"_s, u" %1"_s.arg(page));
        s.Line(1000, 3000, 2000, 0);
    }
}

// What a recorded document holds, to compare two of them.
QStringList contents(const RecordingSurface::Document& d)
{
    QStringList out{
        u"pages %1 %2"_s.arg(d.pages).arg(QStringList(QList<QString>()).join(QString()))};
    for (int o : d.orientations)
        out << u"orientation %1"_s.arg(o);
    for (const auto& t : d.texts)
        out << u"%1 %2,%3 %4 %5 %6 %7"_s.arg(t.page)
                   .arg(t.x)
                   .arg(t.y)
                   .arg(t.font)
                   .arg(t.size)
                   .arg(t.bold)
                   .arg(t.texts.join(u"|"_s));
    for (const auto& l : d.lines)
        out << u"line %1 %2,%3 %4,%5"_s.arg(l.page).arg(l.x).arg(l.y).arg(l.dx).arg(l.dy);
    return out;
}

int mode(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

struct Printout
{
    TestDb db;
    ScriptedDialogs dialogs;
    RecordingSurface printer;
    int sent = 0;

    explicit Printout(bool preview)
    {
        if (preview) {
            store::Connection conn(db.path());
            QString error;
            if (!conn.open(&error) ||
                !store::settings::store(conn, ui::kPratonton, u"1"_s, u"0"_s, &error))
                qWarning("%s", qPrintable(error));
        }
    }
    bool print(const ui::Drawing& draw = threePages)
    {
        const ui::Context ctx{db.path(), &dialogs,
                              [this](const QString& what) { return printer.job(what); }};
        return ui::print(ctx, nullptr, u"laporan"_s, draw, [this] { ++sent; });
    }
};

// Runs `act` on the first modal box that opens.
void whenShown(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, timer, [timer, act] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible())
            return;
        timer->deleteLater();
        act(box);
    });
    timer->start(20);
}

} // namespace

class TestPrint : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A new database has the setting off: straight to the printer, as ever.
    void offPrintsStraightAway()
    {
        Printout p(false);
        QVERIFY(p.print());
        QVERIFY(p.dialogs.shown.isEmpty());
        QCOMPARE(p.printer.jobs, QStringList{u"laporan"_s});
        QCOMPARE(p.printer.documents.value(0).pages, 3);
        QCOMPARE(p.sent, 1);
    }

    // "Cetak" prints what the preview showed, page for page.
    void cetakPrintsWhatThePreviewShowed()
    {
        Printout p(true);
        p.dialogs.preview(PreviewChoice::Cetak);
        QVERIFY(p.print());
        QCOMPARE(p.dialogs.shown.size(), 1);
        const auto& shown = p.dialogs.shown[0];
        QCOMPARE(shown.kind, ScriptedDialogs::Kind::Preview);
        QCOMPARE(shown.title, u"Pratonton Cetakan"_s);
        QCOMPARE(shown.buttons, (QStringList{u"Cetak"_s, u"Simpan PDF"_s, u"Tutup"_s}));
        QCOMPARE(p.printer.documents.size(), 1);
        QCOMPARE(shown.drawn.pages, 3);
        QCOMPARE(contents(shown.drawn), contents(p.printer.documents[0]));
        QCOMPARE(p.sent, 1);
    }

    // "Tutup", or the preview closed: nothing printed, nothing said, not printed.
    void tutupPrintsAndSaysNothing_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::newRow("Tutup") << true;
        QTest::newRow("window closed") << false;
    }
    void tutupPrintsAndSaysNothing()
    {
        QFETCH(bool, answered);
        Printout p(true);
        if (answered)
            p.dialogs.preview(PreviewChoice::Tutup);
        QVERIFY(!p.print());
        QCOMPARE(p.dialogs.shown.size(), 1); // the preview alone
        QVERIFY(p.printer.jobs.isEmpty());
        QVERIFY(p.printer.documents.isEmpty());
        QCOMPARE(p.sent, 0);
    }

    // "Simpan PDF": the pages in the file picked, its owner's alone, said where; not printed.
    void simpanPdfWritesTheFilePicked()
    {
        Printout p(true);
        const QString file = p.db.folder() + u"/laporan saya.pdf"_s;
        {
            QFile old(file); // a file picked over an old one replaces it
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lama");
            old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        }
        p.dialogs.preview(PreviewChoice::SimpanPdf).file(file);
        QVERIFY(!p.print());
        QCOMPARE(p.dialogs.shown.size(), 3);
        QCOMPARE(p.dialogs.shown[1].kind, ScriptedDialogs::Kind::SaveFile);
        QCOMPARE(p.dialogs.shown[1].title, u"Simpan PDF"_s);
        QCOMPARE(p.dialogs.shown[1].text, u"Fail PDF (*.pdf)"_s);
        QVERIFY(p.dialogs.shown[1].suggested.startsWith(u"laporan-"_s));
        QVERIFY(p.dialogs.shown[1].suggested.endsWith(u".pdf"_s));
        QCOMPARE(p.dialogs.last().kind, ScriptedDialogs::Kind::Notice);
        QCOMPARE(p.dialogs.last().icon, ui::Icon::Information);
        QVERIFY(p.dialogs.last().text.endsWith(file));
        QVERIFY(!p.dialogs.last().text.contains(u"Tiada pencetak"_s));
        QVERIFY(p.printer.jobs.isEmpty());
        QCOMPARE(p.sent, 0);
        PdfCheck pdf(file);
        QVERIFY(pdf.ok());
        QCOMPARE(pdf.pages(), 3);
        QVERIFY(pdf.pageSize(0).width() > pdf.pageSize(0).height()); // landscape, as drawn
        QCOMPARE(pdf.words(2).value(1).text, u"3"_s);
        QCOMPARE(mode(file), 0600);
        QCOMPARE(QDir(p.db.folder()).entryList({u"*.pdf*"_s}, QDir::Files | QDir::Hidden),
                 QStringList{u"laporan saya.pdf"_s});
    }

    void simpanPdfCancelledWritesNothing()
    {
        Printout p(true);
        p.dialogs.preview(PreviewChoice::SimpanPdf).cancel();
        QVERIFY(!p.print());
        QCOMPARE(p.dialogs.shown.size(), 2);
        QVERIFY(QDir(p.db.folder()).entryList({u"*.pdf*"_s}, QDir::Files | QDir::Hidden).isEmpty());
    }

    // A file that cannot be written: the reason, and nothing under its name or beside it.
    void simpanPdfThatFailsSaysWhy()
    {
        Printout p(true);
        QTemporaryDir dir;
        const QString file = dir.filePath(u"tiada/laporan.pdf"_s);
        p.dialogs.preview(PreviewChoice::SimpanPdf).file(file);
        QVERIFY(!p.print());
        QCOMPARE(p.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY2(p.dialogs.last().text.contains(u"tidak wujud"_s),
                 qPrintable(p.dialogs.last().text));
        QVERIFY(!QFileInfo::exists(file));

        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        const QString readOnly = dir.filePath(u"laporan.pdf"_s);
        p.dialogs.preview(PreviewChoice::SimpanPdf).file(readOnly);
        QVERIFY(!p.print());
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (::geteuid() != 0) { // root writes anyway
            QCOMPARE(p.dialogs.last().icon, ui::Icon::Critical);
            QVERIFY(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        }
    }

    // A disk that fills up while the PDF is written: the reason, and nothing under the name
    // picked (an old file there stays as it was) nor beside it.
    void simpanPdfOnAFullDisk()
    {
        Faults f;
        if (!f.ok())
            QSKIP(qPrintable(f.why()));
        {
            QFile old(f.folder() + u"/laporan.pdf"_s);
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("lama");
        }
        QVERIFY(f.fill());
        Printout p(true);
        p.dialogs.preview(PreviewChoice::SimpanPdf).file(f.view() + u"/laporan.pdf"_s);
        // Pages enough not to fit in what is left.
        QVERIFY(!p.print([](printing::Surface& s) {
            s.FontName(u"Verdana"_s);
            s.FontSize(8);
            for (int page = 0; page < 200; ++page) {
                s.NewPage();
                for (int line = 0; line < 60; ++line) {
                    s.CurrentX(1000);
                    s.CurrentY(float(1000 + 200 * line));
                    s.Print(u"Baris %1 halaman %2 %3"_s.arg(line).arg(page).arg(
                        QString(60, QChar(u'a' + line % 26))));
                }
            }
        }));
        QCOMPARE(p.dialogs.last().icon, ui::Icon::Critical);
        QVERIFY2(p.dialogs.last().text.contains(u"ruang cakera"_s),
                 qPrintable(p.dialogs.last().text));
        QStringList left = QDir(f.folder()).entryList(QDir::Files | QDir::Hidden);
        left.removeAll(u".fill"_s);
        QCOMPARE(left, QStringList{u"laporan.pdf"_s});
        QFile old(f.folder() + u"/laporan.pdf"_s);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("lama"));
    }

    // A document with no page is not shown: nothing to print.
    void emptyDocumentIsNotPreviewed()
    {
        Printout p(true);
        p.dialogs.preview(PreviewChoice::Cetak);
        QVERIFY(!p.print([](printing::Surface& s) { s.NewPage(); }));
        QVERIFY(p.dialogs.shown.isEmpty());
        QVERIFY(p.printer.jobs.isEmpty());
        QCOMPARE(p.dialogs.pending(), 1);
    }

    // The real preview window: the pages the printer surface draws, in their orientation,
    // paged through; each button gives its answer, Escape and the close box "Tutup".
    void realPreview_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<PreviewChoice>("choice");
        QTest::newRow("Cetak") << u"Cetak"_s << PreviewChoice::Cetak;
        QTest::newRow("Simpan PDF") << u"Simpan PDF"_s << PreviewChoice::SimpanPdf;
        QTest::newRow("Tutup") << u"Tutup"_s << PreviewChoice::Tutup;
        QTest::newRow("Escape") << QString() << PreviewChoice::Tutup;
    }
    void realPreview()
    {
        QFETCH(QString, button);
        QFETCH(PreviewChoice, choice);
        int pages = -1;
        bool landscape = false;
        QStringList where;
        whenShown([&](QWidget* box) {
            auto* view = box->findChild<QPrintPreviewWidget*>();
            auto* label = box->findChild<QLabel*>(u"Label1"_s);
            if (!view || !label) {
                box->close();
                return;
            }
            pages = view->pageCount();
            landscape = view->orientation() == QPageLayout::Landscape;
            where << label->text();
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == u"Seterusnya")
                    b->click();
            where << label->text();
            if (button.isEmpty()) {
                // Escape where the keyboard sends it: to the widget of the box with the focus.
                QTRY_VERIFY(box->isActiveWindow());
                QVERIFY(box->isAncestorOf(QApplication::focusWidget()));
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                return;
            }
            for (QPushButton* b : box->findChildren<QPushButton*>())
                if (b->text() == button)
                    QMetaObject::invokeMethod(b, &QAbstractButton::click, Qt::QueuedConnection);
        });
        int drawn = 0;
        ui::MessageBoxDialogs dialogs;
        const PreviewChoice got =
            dialogs.preview(nullptr, u"Pratonton Cetakan"_s, [&](printing::Surface& s) {
                ++drawn;
                threePages(s);
            });
        QCOMPARE(got, choice);
        QCOMPARE(pages, 3);
        QVERIFY(landscape);
        QCOMPARE(drawn, 1); // drawn once for the whole preview
        QCOMPARE(where, (QStringList{u"Muka surat 1 daripada 3"_s, u"Muka surat 2 daripada 3"_s}));
    }

    // The real preview of a document without a page opens no window.
    void realPreviewOfNothing()
    {
        ui::MessageBoxDialogs dialogs;
        QCOMPARE(dialogs.preview(nullptr, u"Pratonton Cetakan"_s, [](printing::Surface&) {}),
                 PreviewChoice::Tutup);
    }
};

QTEST_MAIN(TestPrint)
#include "test_print.moc"
