// The bill's JomPAY block and DuitNow QR code: where the single bill and the batch print them,
// and the QR code read back by a real decoder from the bill's PDF page rendered at 150 dpi, into
// the very text the bill was to carry.
#include "accounts/screen.h"
#include "bank.h"
#include "bank/bill_block.h"
#include "bank/emv.h"
#include "printing/bill.h"
#include "printing/pdf_check.h"
#include "printing/qt_surface.h"
#include "reports/form2_window.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar;
using kelumbar::printing::RecordingSurface;

namespace {

QString tlv(const QString& id, const QString& value)
{
    return id + u"%1"_s.arg(value.size(), 2, 10, QChar(u'0')) + value;
}

// The council's static code, as its bank would issue it.
QString councilCode()
{
    return bank::emv::withCrc(
        tlv(u"00"_s, u"01"_s) + tlv(u"01"_s, u"11"_s) +
        tlv(u"26"_s, tlv(u"00"_s, u"A0000006150001"_s) + tlv(u"01"_s, u"890087"_s) +
                         tlv(u"02"_s, u"0000000012345678"_s)) +
        tlv(u"52"_s, u"9399"_s) + tlv(u"53"_s, u"458"_s) + tlv(u"58"_s, u"MY"_s) +
        tlv(u"59"_s, u"MAJLIS DAERAH TEMBULOR"_s) + tlv(u"60"_s, u"TEMBULOR"_s));
}

void setting(const TestDb& db, const QString& key, const QString& value)
{
    db.exec(u"DELETE FROM tetapan WHERE kunci = '%1'"_s.arg(key));
    db.exec(u"INSERT INTO tetapan (kunci, nilai) VALUES ('%1', '%2')"_s.arg(key, value));
}

void setBank(const TestDb& db, bool dynamic, const QString& biller = u"12345"_s)
{
    setting(db, u"jompay_biller"_s, biller);
    setting(db, u"duitnow_qr"_s, councilCode());
    setting(db, u"duitnow_dinamik"_s, dynamic ? u"1"_s : u"0"_s);
}

QList<RecordingSurface::Box> boxesOn(const RecordingSurface::Document& doc, int page)
{
    QList<RecordingSurface::Box> out;
    for (const auto& b : doc.boxes)
        if (b.page == page)
            out << b;
    return out;
}

QList<RecordingSurface::Text> textsOn(const RecordingSurface::Document& doc, int page)
{
    QList<RecordingSurface::Text> out;
    for (const auto& t : doc.texts)
        if (t.page == page)
            out << t;
    return out;
}

// The QR code's squares stand inside its place on the form, about 25 mm wide.
void inItsPlace(const QList<RecordingSurface::Box>& boxes, float x, float y)
{
    QVERIFY(boxes.size() > 40);
    float left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    for (const auto& b : boxes) {
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.width);
        bottom = std::max(bottom, b.y + b.height);
    }
    // The finder patterns fill three corners: the squares reach the edges of the symbol.
    QCOMPARE(left, x);
    QCOMPARE(top, y);
    QVERIFY(qAbs(right - (x + bank::kQrWidth)) < 0.5f);
    QVERIFY(qAbs(bottom - (y + bank::kQrWidth)) < 2.f);
}

// A program of the system, or empty.
QString tool(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}

} // namespace

class TestBankBill : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The single bill of the account screen: the block at its place from the offsets, after
    // the nineteen items; the QR code right of the texts.
    void singleBill()
    {
        Screen s;
        s.db.setHarga(u"kiri"_s, 100);
        s.db.setHarga(u"atas"_s, -50);
        banktest::threeAccounts(s.db);
        setBank(s.db, true);
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command3"_s);
        QCOMPARE(s.paper.documents.size(), 1);
        const auto& doc = s.paper.documents[0];
        QCOMPARE(doc.texts.size(), 19 + 3);
        const float x = 100 + 5450, y = -50 + 5900;
        const QStringList expected{u"JomPAY"_s, u"Kod Biller: 12345"_s,
                                   u"Ref-1: %1"_s.arg(bank::ref1(1))};
        for (int i = 0; i < 3; ++i) {
            const auto& t = doc.texts[19 + i];
            QCOMPARE(t.joined(), expected[i]);
            QCOMPARE(t.x, x);
            QCOMPARE(t.y, y + 230 * i);
            QCOMPARE(t.font, u"Verdana"_s);
        }
        inItsPlace(doc.boxes, x + bank::kQrLeft, y);
        // The screen shows the same reference.
        QCOMPARE(s.w->findChild<QLabel*>(u"Label27"_s)->text(), u"Ref-1 : %1"_s.arg(bank::ref1(1)));
    }

    // Nothing set: the bill as before, no block and no square.
    void nothingSetNothingPrinted()
    {
        Screen s;
        banktest::threeAccounts(s.db);
        QVERIFY(s.open());
        s.d.yes();
        s.click(u"Command3"_s);
        QCOMPARE(s.paper.documents.value(0).texts.size(), 19);
        QVERIFY(s.paper.documents.value(0).boxes.isEmpty());
    }

    // The batch: each bill the block of the account its row copies, on its own page.
    void batch()
    {
        if (TestDb::onServer())
            QSKIP("The checks before a batch is printed read the selection through SQLite alone "
                  "(checks::checkSelection), not yet on a server.");
        Form2Window w;
        banktest::threeAccounts(w.db);
        setBank(w.db, false);
        w.db.exec(
            u"INSERT INTO tetapan VALUES ('bank_blok_kiri', '5000'), ('bank_blok_atas', '6200')"_s);
        QVERIFY(w.open());
        w.combo1()->setEditText(u"Semua"_s);
        w.click(u"Command1"_s);
        QCOMPARE(w.db.count(u"bil_air_aktif"_s), 3);
        w.dialogs.yes();
        w.click(u"Command5"_s);
        w.cetakJuga();
        QCOMPARE(w.printed.documents.size(), 1);
        const auto& doc = w.printed.documents[0];
        QCOMPARE(doc.pages, 3);
        for (int page = 1; page <= 3; ++page) {
            const auto texts = textsOn(doc, page);
            QCOMPARE(texts.size(), 19 + 3);
            QCOMPARE(texts[21].joined(), u"Ref-1: %1"_s.arg(bank::ref1(page)));
            QCOMPARE(texts[19].x, 5000.f);
            QCOMPARE(texts[19].y, 6200.f);
            inItsPlace(boxesOn(doc, page), 5000 + bank::kQrLeft, 6200);
        }
        // The static code is the same on every bill: the same squares.
        QCOMPARE(boxesOn(doc, 1).size(), boxesOn(doc, 3).size());
    }

    // The bill's PDF page at 150 dpi, read by a decoder of Debian: the text of the bill's QR
    // code exactly, dynamic with the total payable and the Ref-1, or the bank's as stored.
    void qrReadBackFromThePdf_data()
    {
        QTest::addColumn<bool>("dynamic");
        QTest::addColumn<QString>("total");
        QTest::newRow("dynamic") << true << u"1,234.50"_s;
        QTest::newRow("static") << false << u"20.00"_s;
        QTest::newRow("credit: no amount") << true << u"-5.00"_s;
    }
    void qrReadBackFromThePdf()
    {
        QFETCH(bool, dynamic);
        QFETCH(QString, total);
        const QString pdftoppm = tool(u"pdftoppm"_s), zbarimg = tool(u"zbarimg"_s);
        if (pdftoppm.isEmpty() || zbarimg.isEmpty())
            QSKIP("pdftoppm (poppler-utils) or zbarimg (zbar-tools) is not installed: make "
                  "installs them");
        bank::BillBlock block;
        block.biller = u"12345"_s;
        block.kodQr = councilCode();
        block.dynamic = dynamic;
        const qint64 key = 1234;
        const QString expected = bank::qrText(block, key, total);
        QCOMPARE(bank::emv::refusal(expected), QString());
        const auto fields = bank::emv::read(expected);
        QVERIFY(fields);
        QCOMPARE(bank::emv::value(*fields, u"54"), dynamic && !total.startsWith(u'-')
                                                       ? std::optional<QString>(u"1234.50"_s)
                                                       : std::nullopt);
        QCOMPARE(expected == councilCode(), !dynamic);

        QTemporaryDir dir;
        const QString pdf = dir.filePath(u"bil.pdf"_s);
        {
            printing::QtSurface surface(u"bil"_s, dir.path(), pdf);
            const QMap<QString, QString> fields{{u"Nama"_s, u"Ali"_s},
                                                {u"Jumlah_perlu_bayar"_s, total}};
            const printing::FieldLookup value = [&](const QString& f) { return fields.value(f); };
            printing::beginBill(surface, 1);
            printing::printBillItems(surface, value, 0, 0);
            bank::printBankBlock(surface, block, key, total, 0, 0);
            QCOMPARE(surface.EndDoc().outcome, printing::PrintResult::Outcome::SavedAsPdf);
        }
        PdfCheck check(pdf);
        QVERIFY(check.ok());
        QStringList words;
        for (const auto& w : check.words(0))
            words << w.text;
        QVERIFY(words.contains(u"JomPAY"_s));
        QVERIFY(words.contains(bank::ref1(key)));

        QProcess render;
        render.start(pdftoppm,
                     {u"-r"_s, u"150"_s, u"-png"_s, u"-singlefile"_s, pdf, dir.filePath(u"bil"_s)});
        QVERIFY(render.waitForFinished(30000));
        QCOMPARE(render.exitCode(), 0);
        QProcess read;
        read.start(zbarimg, {u"--raw"_s, u"-q"_s, u"-Sdisable"_s, u"-Sqrcode.enable"_s,
                             dir.filePath(u"bil.png"_s)});
        QVERIFY(read.waitForFinished(30000));
        QCOMPARE(read.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(read.readAllStandardOutput()).trimmed(), expected);
    }
};

QTEST_MAIN(TestBankBill)
#include "test_bank_bill.moc"
