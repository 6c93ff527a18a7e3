#include "words.h"

#include "store/figures/money.h"

#include <QStringList>
#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::receipts {

namespace {

// The empty text at 0 only makes each index equal its digit; group() never asks for it.
constexpr std::array<const char16_t*, 10> kDigits{
    u"", u"Satu", u"Dua", u"Tiga", u"Empat", u"Lima", u"Enam", u"Tujuh", u"Lapan", u"Sembilan"};

QString digit(qint64 n)
{
    // There is no range check: `n` must be 0 to 9.
    return QString::fromUtf16(kDigits[size_t(n)]);
}

// 1 to 999. "Se-" stands for one only directly before ratus, puluh and belas.
QStringList group(qint64 n)
{
    QStringList w;
    const qint64 hundreds = n / 100, rest = n % 100;
    if (hundreds == 1)
        w << u"Seratus"_s;
    else if (hundreds > 1)
        w << digit(hundreds) << u"Ratus"_s;
    if (rest == 10)
        w << u"Sepuluh"_s;
    else if (rest == 11)
        w << u"Sebelas"_s;
    else if (rest > 11 && rest < 20)
        w << digit(rest - 10) << u"Belas"_s;
    else {
        if (rest >= 20)
            w << digit(rest / 10) << u"Puluh"_s;
        if (rest % 10)
            w << digit(rest % 10);
    }
    return w;
}

// A whole number of ringgit, largest group first, with no word between the groups; one
// thousand is "Seribu", one million "Satu Juta", one billion "Satu Bilion".
QStringList ringgit(qint64 n)
{
    constexpr qint64 kBilion = 1'000'000'000, kJuta = 1'000'000, kRibu = 1'000;
    QStringList w;
    // The count of billions is itself spelled by this function, so it may pass 999: 1,234 of them
    // begin with "Seribu Dua Ratus".
    if (n >= kBilion)
        w << ringgit(n / kBilion) << u"Bilion"_s;
    // Each division drops the smaller groups and the remainder drops the larger. For 2,001,015
    // that leaves 2, 1 and 15: "Dua Juta Seribu Lima Belas".
    if (const qint64 juta = n / kJuta % 1000)
        w << group(juta) << u"Juta"_s;
    if (const qint64 ribu = n / kRibu % 1000; ribu == 1)
        w << u"Seribu"_s;
    else if (ribu)
        w << group(ribu) << u"Ribu"_s;
    if (const qint64 units = n % 1000)
        w << group(units);
    return w;
}

} // namespace

std::optional<qint64> sen(QStringView text)
{
    const auto r = money::stored(text);
    return r ? std::optional(r->count()) : std::nullopt;
}

QString money(qint64 sen)
{
    // The sign is taken off first because -5 / 100 is plain 0: -5 sen has to give "-0.05".
    const qint64 whole = (sen < 0 ? -sen : sen) / 100;
    const qint64 cents = (sen < 0 ? -sen : sen) % 100;
    QString digits = QString::number(whole);
    // Goes from the right so that earlier commas do not shift later places: 1234567 becomes
    // "1234,567", then "1,234,567".
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u',');
    return u"%1%2.%3"_s.arg(sen < 0 ? u"-"_s : QString(), digits).arg(cents, 2, 10, QChar(u'0'));
}

QString words(qint64 sen)
{
    if (sen < 0)
        return u"Negatif "_s + words(-sen);
    QStringList w = ringgit(sen / 100);
    if (const qint64 cents = sen % 100) {
        if (!w.isEmpty())
            w << u"dan"_s;
        w << group(cents) << u"Sen"_s;
    }
    return w.isEmpty() ? u"Kosong"_s : w.join(u' ');
}

QString inWords(qint64 sen)
{
    return u"Ringgit Malaysia %1 Sahaja"_s.arg(words(sen));
}

} // namespace kelumbar::receipts
