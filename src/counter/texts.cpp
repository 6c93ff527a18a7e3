#include "texts.h"

#include "store/figures/numbers.h"

using namespace Qt::StringLiterals;

namespace kelumbar::counter {

QString noBlock()
{
    return u"Tiada akaun bagi gerai ini."_s;
}

QString deleteQuestion(const store::Account& a)
{
    // All four values go in with one arg() call, so a name that itself contains "%2" is not filled
    // in again.
    return u"Padam akaun %1 (%2 %3), jumlah perlu bayar RM %4?"_s.arg(
        a.value(u"Nama"), a.value(u"Gerai"), a.value(u"No"),
        numbers::moneyOrSame(a.value(u"Jumlah_perlu_bayar")));
}

QString paid(const QString& receiptNumber)
{
    if (receiptNumber.isEmpty())
        return u"Telah Dibayar"_s;
    return u"Telah Dibayar. Cetak resit %1?"_s.arg(receiptNumber);
}

QString spellingQuestion(const QString& spelling)
{
    return u"Gunakan ejaan %1?"_s.arg(spelling);
}

QString priceRefusal(const QString& price, bool opening, const QString& box)
{
    const auto value = numbers::readDouble(price);
    if (value && *value != 0)
        return {};
    // Without a number the message names the box; with a zero it names the price as typed,
    // trimmed.
    const QString why = !value ? u"Nilai dalam ruangan %1 bukan nombor."_s.arg(box)
                               : u"Harga %1 ialah sifar."_s.arg(price.trimmed());
    // arg() applies to the second text alone, so a "%1" inside the first stays as it is.
    if (opening)
        return why +
               u" Harga akaun ini tidak dapat diubah dengan \"Ubah Harga\": tetapkan harganya "
               "melalui \"Kemaskini\", taip harga dalam ruangan %1, kemudian tekan \"Simpan\"."_s
                   .arg(box);
    return why + u" Taip harga baru, atau tekan Escape untuk membatalkan."_s;
}

} // namespace kelumbar::counter
