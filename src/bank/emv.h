#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

// The text of a merchant-presented QR code as EMVCo sets it out and DuitNow uses it: fields of
// a two-digit ID, a two-digit length and the value, the payload format "01" first and a
// CRC-16/CCITT-FALSE of everything before it last (tag 63). No widgets.
namespace kelumbar::bank::emv {

// CRC-16/CCITT-FALSE: polynomial 0x1021, start 0xFFFF, no reflection, nothing added at the end.
quint16 crc16(QByteArrayView bytes);
// Four upper-case hex digits, as tag 63 holds them.
QString crcText(quint16 crc);

// DuitNow's application id in the merchant account information (tag 26, subfield 00).
inline const QString kDuitNowAid = QStringLiteral("A0000006150001");

struct Field
{
    QString id;
    QString value;
    bool operator==(const Field&) const = default;
};
using Fields = QList<Field>;

// The fields of a text made of ID-length-value fields and nothing else; none (and the Malay
// reason) for any other text.
std::optional<Fields> read(QStringView text, QString* why = nullptr);
// The fields written one after another.
QString write(const Fields& fields);
// The value of the first field of `id`; none when there is none.
std::optional<QString> value(const Fields& fields, QStringView id);
// Sets the value of field `id`, or adds the field before the first of a higher id (and before
// the CRC).
void set(Fields& fields, const QString& id, const QString& value);

// The text with its CRC field worked out and put at its end: `withoutCrc` followed by "6304"
// and the CRC of both.
QString withCrc(const QString& withoutCrc);

// What is wrong with a text taken as a DuitNow QR code of the council's bank, in Malay ("CRC
// tidak sepadan", "tiada maklumat akaun DuitNow"...); empty when it is one.
QString refusal(QStringView text);

// The council's code made dynamic for one bill: point of initiation 12, the amount in tag 54
// (none when `amount` is empty), the bill number in tag 62 (subfield 01; none when the bank's
// field 62 has no room left for it), and the CRC again. Other fields as they are. `code` is a
// text that refusal() takes.
QString dynamicCode(const QString& code, const QString& amount, const QString& billNumber);

} // namespace kelumbar::bank::emv
