#pragma once

#include "printing/surface.h"

#include <QSqlDatabase>
#include <QString>

// What a bill carries for paying through a bank: the JomPAY block ("JomPAY", the biller code,
// the account's Ref-1) and the council's DuitNow QR code, as the settings ("Bayaran Bank") hold
// them. No widgets.
namespace kelumbar::bank {

// The settings, in the key-value settings.
inline const QString kBiller = QStringLiteral("jompay_biller");      // "Kod Biller JomPAY"
inline const QString kKodQr = QStringLiteral("duitnow_qr");          // "Kod QR DuitNow"
inline const QString kQrDinamik = QStringLiteral("duitnow_dinamik"); // "1": amount and Ref-1 in it
inline const QString kBlokKiri = QStringLiteral("bank_blok_kiri");   // "Kiri (twip)"
inline const QString kBlokAtas = QStringLiteral("bank_blok_atas");   // "Atas (twip)"
// The block's place on the form, from the bill's own offsets: its lower right, below the usage
// column and the totals.
inline const QString kBlokKiriAsal = QStringLiteral("5450");
inline const QString kBlokAtasAsal = QStringLiteral("5900");
inline constexpr int kBlokMin = 0, kBlokMax = 20000;

struct BillBlock
{
    QString biller; // digits; empty: no JomPAY lines
    QString kodQr;  // the bank's QR text; empty: no QR code
    bool dynamic = false;
    int kiri = 5450, atas = 5900;

    bool isEmpty() const { return biller.isEmpty() && kodQr.isEmpty(); }
};

// The block as stored; the defaults where nothing (or no whole number) is stored.
BillBlock storedBlock(const QSqlDatabase& db);

// The QR text of one bill: the bank's text as stored, or, made dynamic, with the bill's total
// payable (when it is more than zero) and the account's Ref-1 (when the key is known).
QString qrText(const BillBlock& block, qint64 key, const QString& jumlahPerluBayar);

// The QR code's width on the bill (about 25 mm) and where it stands right of the block's texts.
inline constexpr float kQrWidth = 1417;
inline constexpr float kQrLeft = 2600;

// A QR code of `text`, `width` twips wide, its top-left at (x, y): every dark module a filled
// square, so that it prints sharp at any resolution. The blank around it (four modules) is the
// caller's to leave. False when the text is too long for a QR code.
bool drawQr(printing::Surface& surface, const QString& text, float x, float y, float width);

// The block on a bill printed at kiri and atas, in the bill's font: "JomPAY", "Kod Biller:
// <code>" and "Ref-1: <ref>" one under the other (without a key, no Ref-1 line), and the QR code
// right of them. Nothing when the block is empty.
void printBankBlock(printing::Surface& surface, const BillBlock& block, qint64 key,
                    const QString& jumlahPerluBayar, int kiri, int atas);

} // namespace kelumbar::bank
