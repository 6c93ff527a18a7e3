/*
 * Reads, checks and rewrites QR payload text made of ID-length-value fields. read and write
 * convert between the text and a list of fields, and the same pair handles the nested fields held
 * inside the values of 26 and 62. refusal checks a bank's code before it is accepted, while
 * dynamicCode edits the field list and has withCrc close it again. The CRC is worked out last,
 * since any later change to the text would make it wrong.
 */
#include "emv.h"

#include <array>

using namespace Qt::StringLiterals;

namespace kelumbar::bank::emv {

namespace {

// Each entry is the CRC effect of one high byte, worked out bit by bit at compile time. Entry 1
// shifts up to 0x8000 in seven steps and the eighth gives 0x1021.
constexpr std::array<quint16, 256> table()
{
    std::array<quint16, 256> t{};
    for (int i = 0; i < 256; ++i) {
        quint16 c = quint16(i << 8);
        for (int b = 0; b < 8; ++b)
            c = quint16(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        t[size_t(i)] = c;
    }
    return t;
}
constexpr std::array<quint16, 256> kTable = table();

bool twoDigits(QStringView t)
{
    // QChar::isDigit also takes digits of other scripts, so the bound of 128 keeps this to 0 to 9.
    return t.size() == 2 && t[0].isDigit() && t[1].isDigit() && t[0].unicode() < 128 &&
           t[1].unicode() < 128;
}

// "54" with "12.50" becomes "540512.50". The length fits its two digits only up to 99 characters,
// which the caller must keep to.
QString field(const QString& id, const QString& value)
{
    return id + u"%1"_s.arg(value.size(), 2, 10, QChar(u'0')) + value;
}

} // namespace

// The usual check text "123456789" gives 0x29B1, and empty input gives the start value 0xFFFF.
quint16 crc16(QByteArrayView bytes)
{
    quint16 crc = 0xFFFF;
    for (char ch : bytes)
        crc = quint16((crc << 8) ^ kTable[size_t(((crc >> 8) ^ quint8(ch)) & 0xFF)]);
    return crc;
}

QString crcText(quint16 crc)
{
    return u"%1"_s.arg(crc, 4, 16, QChar(u'0')).toUpper();
}

std::optional<Fields> read(QStringView text, QString* why)
{
    Fields out;
    qsizetype at = 0;
    while (at < text.size()) {
        // At least four characters must remain for ID and length. The position in the message
        // counts from 1.
        if (at + 4 > text.size() || !twoDigits(text.mid(at, 2)) ||
            !twoDigits(text.mid(at + 2, 2))) {
            if (why)
                *why = u"medan ID-panjang-nilai tidak lengkap pada aksara %1"_s.arg(at + 1);
            return std::nullopt;
        }
        // The length counts QString characters, not the UTF-8 bytes that the CRC is worked over.
        const int length = text.mid(at + 2, 2).toInt();
        if (at + 4 + length > text.size()) {
            if (why)
                *why = u"medan %1 lebih panjang daripada teks"_s.arg(text.mid(at, 2));
            return std::nullopt;
        }
        out << Field{text.mid(at, 2).toString(), text.mid(at + 4, length).toString()};
        at += 4 + length;
    }
    // An empty text is refused as well, so a returned list has at least one field and refusal may
    // call first() and last() on it.
    if (out.isEmpty() && why)
        *why = u"teks kosong"_s;
    return out.isEmpty() ? std::nullopt : std::optional<Fields>(out);
}

QString write(const Fields& fields)
{
    QString out;
    for (const Field& f : fields)
        out += field(f.id, f.value);
    return out;
}

std::optional<QString> value(const Fields& fields, QStringView id)
{
    for (const Field& f : fields)
        if (f.id == id)
            return f.value;
    return std::nullopt;
}

void set(Fields& fields, const QString& id, const QString& value)
{
    for (Field& f : fields)
        if (f.id == id) {
            f.value = value;
            return;
        }
    qsizetype at = 0;
    // IDs are two digits each, so comparing them as text gives their numeric order. With 53 and 58
    // present, 54 goes in before 58; stopping at 63 keeps the CRC last even for a higher ID.
    while (at < fields.size() && fields[at].id < id && fields[at].id != u"63")
        ++at;
    fields.insert(at, Field{id, value});
}

QString withCrc(const QString& withoutCrc)
{
    const QString head = withoutCrc + u"6304"_s;
    return head + crcText(crc16(head.toUtf8()));
}

QString refusal(QStringView text)
{
    QString why;
    const auto fields = read(text, &why);
    if (!fields)
        return why;
    const Field& last = fields->last();
    if (last.id != u"63" || last.value.size() != 4)
        return u"tiada CRC (medan 63) di hujungnya"_s;
    // Only the four CRC digits are cut off: the "6304" before them is part of what the CRC covers,
    // as in withCrc.
    const QByteArray head = text.chopped(4).toUtf8();
    if (crcText(crc16(head)) != last.value.toUpper())
        return u"CRC tidak sepadan"_s;
    if (fields->first().id != u"00" || fields->first().value != u"01")
        return u"format muatan (medan 00) bukan \"01\""_s;
    const auto initiation = value(*fields, u"01");
    if (!initiation || (*initiation != u"11" && *initiation != u"12"))
        return u"tiada cara permulaan (medan 01 \"11\" atau \"12\")"_s;
    const auto account = value(*fields, u"26");
    // The value of field 26 is itself a run of fields, so it is read again to reach its subfield
    // 00.
    const auto inner = account ? read(*account) : std::nullopt;
    if (!inner ||
        value(*inner, u"00").value_or(QString()).compare(kDuitNowAid, Qt::CaseInsensitive) != 0)
        return u"tiada maklumat akaun DuitNow"_s;
    // A missing field compares unequal to the text, so it is refused here just as a wrong one is.
    if (value(*fields, u"53") != u"458"_s)
        return u"mata wang (medan 53) bukan 458"_s;
    if (value(*fields, u"58") != u"MY"_s)
        return u"negara (medan 58) bukan MY"_s;
    if (value(*fields, u"59").value_or(QString()).trimmed().isEmpty())
        return u"tiada nama peniaga (medan 59)"_s;
    return {};
}

QString dynamicCode(const QString& code, const QString& amount, const QString& billNumber)
{
    Fields fields = read(code).value_or(Fields{});
    // The old CRC goes first, since withCrc adds a new one and two would otherwise stand in the
    // text.
    fields.removeIf([](const Field& f) { return f.id == u"63"; });
    set(fields, u"01"_s, u"12"_s);
    if (!amount.isEmpty())
        set(fields, u"54"_s, amount);
    if (!billNumber.isEmpty()) {
        const auto old = value(fields, u"62");
        Fields extra = old ? read(*old).value_or(Fields{}) : Fields{};
        set(extra, u"01"_s, billNumber);
        // A field holds 99 characters at most: a bank's text that fills its field 62 keeps it.
        if (const QString value = write(extra); value.size() <= 99)
            set(fields, u"62"_s, value);
    }
    return withCrc(write(fields));
}

} // namespace kelumbar::bank::emv
