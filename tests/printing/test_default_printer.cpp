// A bill and a test page through the system's default printer, when that is a cups-pdf
// queue whose PDF files can be read back (as .ci/run sets it up).
#include "pdf_check.h"
#include "printing/bill.h"
#include "printing/qt_surface.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

#include <pwd.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace kelumbar::printing;

namespace {

// The folder where cups-pdf puts the jobs of the user running the test: its Out setting,
// ${HOME}/PDF unless configured otherwise.
QString cupsPdfFolder()
{
    const passwd* pw = getpwuid(getuid());
    const QString home = pw ? QString::fromLocal8Bit(pw->pw_dir) : QDir::homePath();
    const QString user = pw ? QString::fromLocal8Bit(pw->pw_name) : QString();
    QString out = u"${HOME}/PDF"_s;
    QFile conf(u"/etc/cups/cups-pdf.conf"_s);
    if (conf.open(QIODevice::ReadOnly | QIODevice::Text)) {
        static const QRegularExpression line(u"^\\s*Out\\s+(\\S.*?)\\s*$"_s);
        while (!conf.atEnd()) {
            const auto m = line.match(QString::fromUtf8(conf.readLine()));
            if (m.hasMatch())
                out = m.captured(1);
        }
    }
    return out.replace(u"${HOME}"_s, home).replace(u"${USER}"_s, user);
}

// The device URI of a CUPS queue, from lpstat.
QString deviceOf(const QString& queue)
{
    QProcess lpstat;
    lpstat.start(u"lpstat"_s, {u"-v"_s, queue});
    if (!lpstat.waitForFinished(10000))
        return {};
    const QString text = QString::fromLocal8Bit(lpstat.readAllStandardOutput());
    const auto m = QRegularExpression(u":\\s*(\\S+)\\s*$"_s).match(text.trimmed());
    return m.hasMatch() ? m.captured(1) : QString();
}

QSet<QString> pdfsIn(const QString& folder)
{
    const QStringList names = QDir(folder).entryList({u"*.pdf"_s}, QDir::Files);
    return {names.begin(), names.end()};
}

// Waits (at most `seconds`) for a new PDF in `folder` that is complete and passes `wanted`;
// gives its path, or nothing.
QString waitForPdf(const QString& folder, const QSet<QString>& before, const std::function<bool(const PdfCheck&)>& wanted,
                   int seconds)
{
    QElapsedTimer clock;
    clock.start();
    QHash<QString, qint64> sizes;
    while (clock.elapsed() < seconds * 1000) {
        for (const QString& name : pdfsIn(folder)) {
            if (before.contains(name))
                continue;
            const QString path = QDir(folder).filePath(name);
            const qint64 size = QFileInfo(path).size();
            // Complete: the same size as at the last look, and readable.
            if (size > 0 && sizes.value(path, -1) == size) {
                const PdfCheck check(path);
                if (check.ok() && check.pages() > 0 && wanted(check))
                    return path;
            }
            sizes[path] = size;
        }
        QTest::qWait(250);
    }
    return {};
}

// The words of a page measured as on the page the program drew. A landscape page may come
// out of the queue as the sheet is fed, portrait with the print turned a quarter (the text
// running up the sheet); its words are turned back. Empty when the words are turned in
// some other way than that.
QList<PdfCheck::Word> asDrawn(QList<PdfCheck::Word> words, const QSizeF& sheet, bool landscape)
{
    const bool turned = landscape && sheet.height() > sheet.width();
    for (auto& w : words) {
        if (w.turns != (turned ? 3 : 0))
            return {};
        if (turned)
            w.box = QRectF(sheet.height() - w.box.bottom(), w.box.left(), w.box.height(), w.box.width());
    }
    return words;
}

} // namespace

class TestDefaultPrinter : public QObject
{
    Q_OBJECT

    QString m_queue, m_folder;
    QStringList m_written;

    // Skips, saying why, unless the default printer is a cups-pdf queue; fails instead where
    // KELUMBAR_REQUIRE_PRINTER is set (CI sets up the queue and must not skip).
    static void notChecked(const QByteArray& why)
    {
        if (qEnvironmentVariableIsSet("KELUMBAR_REQUIRE_PRINTER"))
            QTest::qFail(why.constData(), __FILE__, __LINE__);
        else
            QTest::qSkip(("SKIPPED: " + why).constData(), __FILE__, __LINE__);
    }
    bool checkPrinter()
    {
        const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
        if (printer.isNull()) {
            notChecked("this machine has no default printer, so printing through the default printer is "
                       "not checked (.ci/run sets up CUPS with a cups-pdf queue as the default).");
            return false;
        }
        m_queue = printer.printerName();
        const QString device = deviceOf(m_queue);
        if (!device.startsWith(u"cups-pdf:"_s)) {
            notChecked("the default printer \"" + m_queue.toLocal8Bit() + "\" (device \"" + device.toLocal8Bit() +
                       "\") is not a cups-pdf queue: its output cannot be read back, and no test prints on a "
                       "real printer.");
            return false;
        }
        m_folder = cupsPdfFolder();
        return true;
    }

private Q_SLOTS:
    void billThroughTheDefaultPrinter_data();
    void billThroughTheDefaultPrinter();
    void testPageThroughTheDefaultPrinter();
    void jobRefusedByTheQueueIsAFailure();
    void cleanupTestCase();
};

void TestDefaultPrinter::billThroughTheDefaultPrinter_data()
{
    QTest::addColumn<int>("kiri");
    QTest::addColumn<int>("atas");
    QTest::addColumn<int>("orientation");
    QTest::newRow("portrait, offsets 0, 0") << 0 << 0 << 1;
    QTest::newRow("landscape, offsets 100, -50") << 100 << -50 << 2;
}

void TestDefaultPrinter::billThroughTheDefaultPrinter()
{
    if (!checkPrinter())
        return;
    QFETCH(int, kiri);
    QFETCH(int, atas);
    QFETCH(int, orientation);
    // A holder's name of this run only, to know the queue's file by.
    const QString marker = u"Ujian%1x%2"_s.arg(QCoreApplication::applicationPid()).arg(QDateTime::currentMSecsSinceEpoch());
    const auto value = [&](const QString& field) -> QString {
        static const QMap<QString, QString> fields{
            {u"No"_s, u"12"_s},           {u"Gerai"_s, u"Pasar"_s},         {u"BTT"_s, u"01/11/2026"_s},
            {u"BTRM"_s, u"30.00"_s},      {u"Bacaan_dahulu"_s, u"1200"_s},  {u"Bacaan_semasa"_s, u"1235"_s},
            {u"kegunaan"_s, u"35"_s},     {u"harga"_s, u"0.8"_s},           {u"Bil_semasa"_s, u"28.00"_s},
            {u"lain_lain"_s, u"5.00"_s},  {u"Tunggakan"_s, u"12.50"_s},     {u"Jumlah_perlu_bayar"_s, u"1,245.50"_s},
            {u"Tarikh_bacaan_dahulu"_s, u"01/10/2026"_s}, {u"Tarikh_bacaan_semasa"_s, u"01/11/2026"_s},
        };
        return field == u"Nama" ? u"Ali "_s + marker : fields.value(field);
    };

    const QSet<QString> before = pdfsIn(m_folder);
    QTemporaryDir unused;
    QtSurface surface(u"bil"_s, unused.path());
    QCOMPARE(surface.printer().printerName(), m_queue);
    QCOMPARE(surface.printer().outputFormat(), QPrinter::NativeFormat);
    beginBill(surface, orientation);
    printBillItems(surface, value, kiri, atas);
    const PrintResult result = surface.EndDoc();
    QCOMPARE(result.outcome, PrintResult::Outcome::Printed);
    QVERIFY(QDir(unused.path()).isEmpty());

    const QString pdf = waitForPdf(
        m_folder, before,
        [&](const PdfCheck& c) {
            for (const auto& w : c.words(0))
                if (w.text == marker)
                    return true;
            return false;
        },
        120);
    QVERIFY2(!pdf.isEmpty(), qPrintable(u"the queue %1 wrote no PDF with the bill into %2"_s.arg(m_queue, m_folder)));
    m_written << pdf;

    const PdfCheck check(pdf);
    QCOMPARE(check.pages(), 1);
    // A4, the print landscape when asked for: on a landscape page or turned on the sheet.
    const QSizeF sheet = check.pageSize(0);
    QCOMPARE(QSizeF(std::round(std::min(sheet.width(), sheet.height())), std::round(std::max(sheet.width(), sheet.height()))),
             QSizeF(595, 842));
    const QList<PdfCheck::Word> words = asDrawn(check.words(0), sheet, orientation == 2);
    QVERIFY2(!words.isEmpty(), "the text does not run the way the orientation asks");
    const QStringList problems = misplaced(billWords(surface, value, kiri, atas), words, 1.0, 3.0);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(u"; "_s)));
}

void TestDefaultPrinter::testPageThroughTheDefaultPrinter()
{
    if (!checkPrinter())
        return;
    const QSet<QString> before = pdfsIn(m_folder);
    QTemporaryDir unused;
    QtSurface surface(u"ujian"_s, unused.path());
    QCOMPARE(printTestPage(surface, 200, 100, 1).outcome, PrintResult::Outcome::Printed);

    const QString pdf = waitForPdf(
        m_folder, before, [](const PdfCheck& c) { return c.title().contains(u"ujian"_s); }, 120);
    QVERIFY2(!pdf.isEmpty(), qPrintable(u"the queue %1 wrote no PDF with the test page into %2"_s.arg(m_queue, m_folder)));
    m_written << pdf;

    const PdfCheck check(pdf);
    QCOMPARE(check.pages(), 1);
    QVERIFY(check.words(0).isEmpty());
    const double dpi = 144;
    const Ink ink{check.render(0, dpi), dpi};
    const QList<QLineF> lines = guideLines(surface, 200, 100);
    // The vertical guide within a point across, the horizontal ones within three.
    for (const QLineF& l : lines) {
        const double across = l.dx() == 0 ? 1.0 : 3.0;
        QVERIFY2(ink.along(l, across) > 0.95,
                 qPrintable(u"guide from (%1, %2) to (%3, %4) not drawn"_s.arg(l.x1()).arg(l.y1()).arg(l.x2()).arg(l.y2())));
    }
    QCOMPARE(ink.strays(lines, 3.0), 0);
}

void TestDefaultPrinter::jobRefusedByTheQueueIsAFailure()
{
    if (!checkPrinter())
        return;
    const auto run = [](const QString& program, const QString& queue) {
        QProcess p;
        p.start(program, {queue});
        return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    };
    if (!run(u"cupsreject"_s, m_queue)) {
        notChecked("the queue \"" + m_queue.toLocal8Bit() + "\" cannot be set to refuse jobs here (cupsreject "
                   "failed), so a refused job is not checked.");
        return;
    }
    // The queue takes jobs again whatever happens below.
    const auto accept = qScopeGuard([&] { run(u"cupsaccept"_s, m_queue); });
    const QSet<QString> before = pdfsIn(m_folder);
    QTemporaryDir unused;
    QtSurface surface(u"bil"_s, unused.path());
    surface.Print(u"ditolak"_s);
    const PrintResult result = surface.EndDoc();
    QCOMPARE(result.outcome, PrintResult::Outcome::Failed);
    QVERIFY2(result.error.contains(u"tidak menerima"_s) && result.error.contains(m_queue), qPrintable(result.error));
    QVERIFY(QDir(unused.path()).isEmpty());
    QCOMPARE(pdfsIn(m_folder), before);
}

void TestDefaultPrinter::cleanupTestCase()
{
    // The queue's files of this run are the test's own.
    for (const QString& f : m_written)
        QFile::remove(f);
}

QTEST_MAIN(TestDefaultPrinter)
#include "test_default_printer.moc"
