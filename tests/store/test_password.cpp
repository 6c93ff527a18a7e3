#include "store/operations/password.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

class TestPassword : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void plainStoredValue_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<bool>("match");
        QTest::newRow("same") << u"rahsia"_s << u"rahsia"_s << true;
        QTest::newRow("other case") << u"Rahsia"_s << u"rahsia"_s << false;
        QTest::newRow("trailing blank") << u"rahsia "_s << u"rahsia"_s << false;
        QTest::newRow("empty typed") << QString() << u"rahsia"_s << false;
        // An empty stored value matches empty input only; the next row shows that other text fails
        // against it.
        QTest::newRow("both empty") << QString() << QString() << true;
        QTest::newRow("typed against empty") << u"a"_s << QString() << false;
    }
    void plainStoredValue()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(bool, match);
        QVERIFY(!isHashed(stored));
        QCOMPARE(checkPassword(typed, stored), match);
    }

    void hashedStoredValue()
    {
        const QString stored = hashPassword(u"Kunci-Pasar 1"_s);
        QVERIFY(stored.startsWith(u"$argon2id$"_s));
        QVERIFY(!stored.contains(u"Kunci"_s));
        // Hashing the same password again gives a different text, so a match can be found only
        // through checkPassword(), not by comparing two hashes.
        QVERIFY(checkPassword(u"Kunci-Pasar 1"_s, stored));
        QVERIFY(!checkPassword(u"kunci-pasar 1"_s, stored));
        QVERIFY(!checkPassword(QString(), stored));
        // The salt differs every time.
        QVERIFY(hashPassword(u"Kunci-Pasar 1"_s) != stored);
    }

    void hashedFormIsNotTakenAsPlain()
    {
        const QString stored = hashPassword(u"abc"_s);
        // Compared as plain text the two would be equal, so this fails if a hash is ever treated
        // as a plain value.
        QVERIFY(!checkPassword(stored, stored));
    }

    void nonAsciiPassword()
    {
        const QString stored = hashPassword(u"Jos\u00e9"_s);
        QVERIFY(checkPassword(u"Jos\u00e9"_s, stored));
        // Accents count: the letter is not reduced to a plain e before hashing.
        QVERIFY(!checkPassword(u"Jose"_s, stored));
    }
};

QTEST_APPLESS_MAIN(TestPassword)
#include "test_password.moc"
