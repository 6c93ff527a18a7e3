// The DuitNow QR text: its CRC on known answers and against a bitwise CRC written here, its
// checks when it is stored, and the dynamic text of a bill read back field by field.
#include "bank/emv.h"

#include <QRandomGenerator>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::bank;

namespace {

// CRC-16/CCITT-FALSE one bit at a time, as its definition reads: apart from the program's table.
quint16 bitwise(const QByteArray& bytes)
{
    quint16 crc = 0xFFFF;
    for (char ch : bytes) {
        crc ^= quint16(quint8(ch) << 8);
        for (int i = 0; i < 8; ++i)
            crc = (crc & 0x8000) ? quint16((crc << 1) ^ 0x1021) : quint16(crc << 1);
    }
    return crc;
}

QString tlv(const QString& id, const QString& value)
{
    return id + u"%1"_s.arg(value.size(), 2, 10, QChar(u'0')) + value;
}

// A static DuitNow text as a bank issues one, its CRC worked out by the bitwise CRC.
QString council(const QString& account = tlv(u"00"_s, u"A0000006150001"_s) +
                                         tlv(u"01"_s, u"890087"_s) +
                                         tlv(u"02"_s, u"0000000012345678"_s),
                const QString& currency = u"458"_s, const QString& country = u"MY"_s,
                const QString& name = u"MAJLIS DAERAH TEMBULOR"_s)
{
    QString t = tlv(u"00"_s, u"01"_s) + tlv(u"01"_s, u"11"_s) + tlv(u"26"_s, account) +
                tlv(u"52"_s, u"9399"_s) + tlv(u"53"_s, currency) + tlv(u"58"_s, country);
    if (!name.isNull())
        t += tlv(u"59"_s, name);
    t += tlv(u"60"_s, u"TEMBULOR"_s) +
         tlv(u"62"_s, tlv(u"05"_s, u"AIR"_s) + tlv(u"07"_s, u"KAUNTER1"_s)) + u"6304"_s;
    return t + u"%1"_s.arg(bitwise(t.toUtf8()), 4, 16, QChar(u'0')).toUpper();
}

} // namespace

class TestEmv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void crcKnownAnswers_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("crc");
        // The check value every catalogue of CRCs gives for CRC-16/CCITT-FALSE.
        QTest::newRow("123456789") << QByteArray("123456789") << u"29B1"_s;
        QTest::newRow("empty") << QByteArray() << u"FFFF"_s;
        // A merchant-presented code of Thailand's PromptPay as published, up to its "6304": it
        // ends in 0154.
        QTest::newRow("PromptPay")
            << QByteArray("00020101021153037645802TH29370016A0000006770101110113006681017332754074"
                          "999.996304")
            << u"0154"_s;
    }
    void crcKnownAnswers()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, crc);
        QCOMPARE(emv::crcText(emv::crc16(bytes)), crc);
        QCOMPARE(emv::crcText(bitwise(bytes)), crc);
    }

    // The table-driven CRC and the bitwise one agree on texts of every length.
    void crcAgreesWithTheBitwiseOne()
    {
        auto* rng = QRandomGenerator::global();
        for (int n = 0; n < 300; ++n) {
            QByteArray b(int(rng->bounded(0, 200)), Qt::Uninitialized);
            for (char& c : b)
                c = char(rng->bounded(256));
            QCOMPARE(emv::crc16(b), bitwise(b));
        }
        const QString t = council();
        QCOMPARE(emv::withCrc(t.chopped(8)), t);
    }

    void checksWhenStored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        const QString good = council();
        QTest::newRow("the council's") << good << QString();
        QString typo = good;
        typo[good.indexOf(u"TEMBULOR")] = u'X';
        QTest::newRow("a letter changed") << typo << u"CRC tidak sepadan"_s;
        QString crc = good;
        crc[crc.size() - 1] = crc.back() == u'0' ? u'1' : u'0';
        QTest::newRow("its CRC changed") << crc << u"CRC tidak sepadan"_s;
        QTest::newRow("no DuitNow account")
            << council(tlv(u"00"_s, u"A0000006770101"_s) + tlv(u"01"_s, u"0066810173"_s))
            << u"tiada maklumat akaun DuitNow"_s;
        QTest::newRow("account not fields")
            << council(u"ABC"_s) << u"tiada maklumat akaun DuitNow"_s;
        QTest::newRow("dollars") << council(tlv(u"00"_s, u"A0000006150001"_s), u"840"_s)
                                 << u"mata wang (medan 53) bukan 458"_s;
        QTest::newRow("Singapore") << council(tlv(u"00"_s, u"A0000006150001"_s), u"458"_s, u"SG"_s)
                                   << u"negara (medan 58) bukan MY"_s;
        QTest::newRow("no name") << council(tlv(u"00"_s, u"A0000006150001"_s), u"458"_s, u"MY"_s,
                                            QString())
                                 << u"tiada nama peniaga (medan 59)"_s;
        QTest::newRow("cut short")
            << good.left(good.size() - 10) << u"medan 62 lebih panjang daripada teks"_s;
        QTest::newRow("no CRC") << good.chopped(8) << u"tiada CRC (medan 63) di hujungnya"_s;
        QTest::newRow("not fields") << u"https://example.invalid/bayar"_s
                                    << u"medan ID-panjang-nilai tidak lengkap pada aksara 1"_s;
        QTest::newRow("PromptPay")
            << u"00020101021153037645802TH29370016A0000006770101110113006681017332754074999.9963040154"_s
            << u"tiada maklumat akaun DuitNow"_s;
        const QString two = emv::withCrc(tlv(u"00"_s, u"02"_s) + good.mid(6).chopped(8));
        QTest::newRow("payload format 02") << two << u"format muatan (medan 00) bukan \"01\""_s;
        const QString noPoint = emv::withCrc(good.left(6) + good.mid(12).chopped(8));
        QTest::newRow("no point of initiation")
            << noPoint << u"tiada cara permulaan (medan 01 \"11\" atau \"12\")"_s;
    }
    void checksWhenStored()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QCOMPARE(emv::refusal(text), why);
    }

    // The bill's code: dynamic, its amount and its bill number, everything else as the bank's,
    // a CRC that holds, and the same again from its own text.
    void dynamicCodeRoundTrips()
    {
        const QString code = council();
        const QString bill = emv::dynamicCode(code, u"123.45"_s, u"000012344"_s);
        QCOMPARE(emv::refusal(bill), QString());
        QVERIFY(bill.endsWith(u"6304"_s + emv::crcText(bitwise(bill.chopped(4).toUtf8()))));
        const auto f = emv::read(bill);
        const auto s = emv::read(code);
        QVERIFY(f && s);
        QCOMPARE(emv::value(*f, u"01"), std::optional<QString>(u"12"_s));
        QCOMPARE(emv::value(*f, u"54"), std::optional<QString>(u"123.45"_s));
        for (const auto& id : {u"00", u"26", u"52", u"53", u"58", u"59", u"60"})
            QCOMPARE(emv::value(*f, id), emv::value(*s, id));
        const auto extra = emv::read(*emv::value(*f, u"62"));
        QVERIFY(extra);
        QCOMPARE(emv::value(*extra, u"01"), std::optional<QString>(u"000012344"_s));
        QCOMPARE(emv::value(*extra, u"05"), std::optional<QString>(u"AIR"_s));
        QCOMPARE(emv::value(*extra, u"07"), std::optional<QString>(u"KAUNTER1"_s));
        // In the order of their ids, the CRC last.
        QStringList ids;
        for (const auto& field : *f)
            ids << field.id;
        QCOMPARE(ids, (QStringList{u"00"_s, u"01"_s, u"26"_s, u"52"_s, u"53"_s, u"54"_s, u"58"_s,
                                   u"59"_s, u"60"_s, u"62"_s, u"63"_s}));
        QCOMPARE(emv::dynamicCode(bill, u"123.45"_s, u"000012344"_s), bill);
        // Without an amount (a credit): no tag 54, the reference still there.
        const auto none = emv::read(emv::dynamicCode(code, QString(), u"000012344"_s));
        QVERIFY(none && !emv::value(*none, u"54"));
        QCOMPARE(emv::write(*none).left(12), u"000201010212"_s);
    }

    void fieldsWritten()
    {
        emv::Fields f{{u"00"_s, u"01"_s}, {u"63"_s, u"ABCD"_s}};
        emv::set(f, u"59"_s, u"ALI"_s);
        emv::set(f, u"01"_s, u"11"_s);
        QCOMPARE(emv::write(f), u"0002010102115903ALI6304ABCD"_s);
        QCOMPARE(emv::read(emv::write(f)), std::optional<emv::Fields>(f));
    }
};

QTEST_APPLESS_MAIN(TestEmv)
#include "test_emv.moc"
