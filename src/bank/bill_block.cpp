#include "bill_block.h"

#include "emv.h"
#include "printing/fit.h"
#include "ref1.h"
#include "store/figures/money.h"
#include "store/operations/settings.h"

#include <qrcodegen.hpp>

using namespace Qt::StringLiterals;

namespace kelumbar::bank {

namespace {

// Blanks around the number are dropped; text that is no whole number, or lies outside kBlokMin to
// kBlokMax, gives the default. So " 300 " gives 300, while "12.5" and "20001" do not count.
int wholeOr(const QString& text, int byDefault)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok && n >= kBlokMin && n <= kBlokMax ? n : byDefault;
}

} // namespace

BillBlock storedBlock(const QSqlDatabase& db)
{
    BillBlock b;
    b.biller = store::settings::value(db, kBiller).trimmed();
    b.kodQr = store::settings::value(db, kKodQr).trimmed();
    b.dynamic = store::settings::value(db, kQrDinamik) == u"1";
    b.kiri = wholeOr(store::settings::value(db, kBlokKiri, kBlokKiriAsal), kBlokKiriAsal.toInt());
    b.atas = wholeOr(store::settings::value(db, kBlokAtas, kBlokAtasAsal), kBlokAtasAsal.toInt());
    return b;
}

QString qrText(const BillBlock& block, qint64 key, const QString& jumlahPerluBayar)
{
    // A static code goes out exactly as stored, without being taken apart or given a new CRC.
    if (!block.dynamic || block.kodQr.isEmpty())
        return block.kodQr;
    const auto total = money::stored(jumlahPerluBayar);
    // An empty amount makes dynamicCode leave the amount field alone, so a bill with nothing to
    // pay gets no zero in its code.
    const QString amount = total && total->count() > 0 ? money::plain(*total) : QString();
    return emv::dynamicCode(block.kodQr, amount, key > 0 ? ref1(key) : QString());
}

bool drawQr(printing::Surface& surface, const QString& text, float x, float y, float width)
{
    const QByteArray utf8 = text.toUtf8();
    try {
        const std::vector<std::uint8_t> bytes(utf8.cbegin(), utf8.cend());
        const auto code = qrcodegen::QrCode::encodeBinary(bytes, qrcodegen::QrCode::Ecc::LOW);
        const int n = code.getSize();
        // The width is shared out over the modules without rounding: 1417 over 25 modules gives
        // 56.68 each, and an overlap of about 3.5.
        const float module = width / float(n);
        // Each run of dark modules of a row as one rectangle, reaching a little into the row
        // below, so that no light seam shows between rows at any resolution.
        const float overlap = module / 16;
        for (int row = 0; row < n; ++row)
            for (int col = 0; col < n;) {
                if (!code.getModule(col, row)) {
                    ++col;
                    continue;
                }
                int end = col;
                while (end < n && code.getModule(end, row))
                    ++end;
                // The last row has no row below to join, so it is not extended and the code keeps
                // its height.
                const bool below = row + 1 < n;
                surface.Fill(x + float(col) * module, y + float(row) * module,
                             float(end - col) * module, module + (below ? overlap : 0));
                col = end;
            }
        return true;
    } catch (const qrcodegen::data_too_long&) {
        return false;
    }
}

void printBankBlock(printing::Surface& surface, const BillBlock& block, qint64 key,
                    const QString& jumlahPerluBayar, int kiri, int atas)
{
    if (block.isEmpty())
        return;
    const float x = float(kiri + block.kiri), y = float(atas + block.atas);
    if (!block.biller.isEmpty()) {
        QStringList lines{u"JomPAY"_s, u"Kod Biller: %1"_s.arg(block.biller)};
        if (key > 0)
            lines << u"Ref-1: %1"_s.arg(ref1(key));
        // The texts end four modules of blank before the QR code at least.
        const float room = block.kodQr.isEmpty() ? surface.ScaleWidth() - x : kQrLeft - 200;
        // Each line is placed explicitly, 230 below the one before; with no room at all the text
        // is printed unfitted.
        float line = y;
        for (const QString& t : lines) {
            surface.CurrentX(x);
            surface.CurrentY(line);
            surface.Print(room > 0 ? printing::fitTexts(surface, {t}, room).constFirst() : t);
            line += 230;
        }
    }
    if (!block.kodQr.isEmpty())
        drawQr(surface, qrText(block, key, jumlahPerluBayar),
               block.biller.isEmpty() ? x : x + kQrLeft, y, kQrWidth);
}

} // namespace kelumbar::bank
