#include "store/operations/accounts.h"
#include "store/operations/cursor.h"
#include "store/operations/susun.h"
#include "store/reads/order.h"
#include "support/testdb.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace kelumbar::store;

namespace {

// A bound box without a widget: typing is type(), a program step is set().
class Box : public Binding
{
public:
    // start() fills the box from the current row. It is called here because a virtual call made in
    // Binding's own constructor would not reach this class's setText().
    Box(Cursor& c, const QString& field) : Binding(c, field) { start(); }
    QString text() const override { return m_text; }
    void type(const QString& t) { set(t); }
    void set(const QString& t)
    {
        m_text = t;
        // The text is in place before the change is announced, so text() already gives the new
        // value to whoever asks.
        noteChange();
    }

protected:
    // Used when a row is shown. It does not call noteChange(), so filling a box leaves nothing to
    // store.
    void setText(const QString& t) override { m_text = t; }

private:
    QString m_text;
};

} // namespace

class TestCursor : public QObject
{
    Q_OBJECT

    void threeAccounts(TestDb& db)
    {
        // The third account shares its Gerai with the first but is added after the second, so an
        // order by Gerai would differ from the order of insertion.
        db.addAccount(u"A"_s, u"Ali"_s, u"1"_s);
        db.addAccount(u"B"_s, u"Bakar"_s, u"2"_s);
        db.addAccount(u"A"_s, u"Chong"_s, u"3"_s);
    }

private Q_SLOTS:
    void movesInInsertionOrder()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        // open() already stands on the first row.
        QCOMPARE(c.Fields(u"Nama"_s), u"Ali"_s);
        QVERIFY(!c.isBOF() && !c.isEOF());
        QVERIFY(c.MoveNext());
        QCOMPARE(c.Fields(u"nama"_s), u"Bakar"_s);
        QVERIFY(c.MoveLast());
        QCOMPARE(c.Fields(u"NAMA"_s), u"Chong"_s);
        // Stepping past the last row is a success, not an error: the cursor is then at EOF, has no
        // row and gives empty fields.
        QVERIFY(c.MoveNext());
        QVERIFY(c.isEOF() && !c.hasRow());
        QCOMPARE(c.Fields(u"Nama"_s), QString());
        QVERIFY(c.MovePrevious());
        QCOMPARE(c.Fields(u"Nama"_s), u"Chong"_s);
        QVERIFY(c.MoveFirst());
        // The same at the other end: one step before the first row sets BOF, and MoveNext comes
        // back to the first row.
        QVERIFY(c.MovePrevious());
        QVERIFY(c.isBOF() && !c.isEOF());
        QVERIFY(c.MoveNext());
        QCOMPARE(c.Fields(u"Nama"_s), u"Ali"_s);
    }

    void emptyTableIsBothEnds()
    {
        TestDb db;
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        QVERIFY(c.isBOF() && c.isEOF());
        // Moves in an empty table succeed as well, since having no row to reach is not a failure.
        QVERIFY(c.MoveFirst() && c.MoveLast() && c.MoveNext() && c.MovePrevious());
        QVERIFY(!c.hasRow());
        QCOMPARE(c.recordCount(), 0);
    }

    void fieldsIgnoreLetterCase_data()
    {
        QTest::addColumn<QString>("asked");
        // Each name is asked for in another letter case than the one used to add the row below.
        QTest::newRow("Kegunaan") << u"Kegunaan"_s;
        QTest::newRow("Harga") << u"Harga"_s;
        QTest::newRow("tunggakan") << u"tunggakan"_s;
    }
    void fieldsIgnoreLetterCase()
    {
        QFETCH(QString, asked);
        TestDb db;
        db.addAccount(
            {{u"kegunaan"_s, u"34.00"_s}, {u"harga"_s, u"34.00"_s}, {u"Tunggakan"_s, u"34.00"_s}},
            u"bil_air_aktif"_s);
        Cursor c(db.path(), bilAirAktif());
        QVERIFY(c.open());
        QCOMPARE(c.Fields(asked), u"34.00"_s);
    }

    void boundBoxIsStoredOnMoveOnlyWhenChanged()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s), no(c, u"No"_s);
        QCOMPARE(nama.text(), u"Ali"_s);
        QVERIFY(!c.hasPendingChanges()); // showing a row is no change
        nama.type(u"Ali Bin Abu"_s);
        // The move first stores the changed name into the row it leaves, and only then shows the
        // next row.
        QVERIFY(c.MoveNext());
        QCOMPARE(nama.text(), u"Bakar"_s);
        QCOMPARE(db.column(u"bil_air"_s, u"Nama"_s),
                 (QStringList{u"Ali Bin Abu"_s, u"Bakar"_s, u"Chong"_s}));
        // A change by a program step counts like typing; it is stored when the window closes.
        no.set(u"22"_s);
        QVERIFY(c.storeChanges());
        // Index 1 is the second row, where the cursor stood when the number was changed.
        QCOMPARE(db.value(u"bil_air"_s, u"No"_s, 1), u"22"_s);
        QVERIFY(!c.hasPendingChanges());
    }

    void allChangedBoxesOfARowGoTogether()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s), gerai(c, u"Gerai"_s);
        nama.type(u"X"_s);
        gerai.type(u"Y"_s);
        // One move stores both fields; neither box needs a store of its own.
        QVERIFY(c.MoveLast());
        QCOMPARE(db.value(u"bil_air"_s, u"Nama"_s), u"X"_s);
        QCOMPARE(db.value(u"bil_air"_s, u"Gerai"_s), u"Y"_s);
    }

    void boxChangedLastWinsForASharedField()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        // Two boxes on one field, text10 bound first. The order of binding must not decide which
        // text is stored.
        Box text10(c, u"kegunaan"_s), text11(c, u"kegunaan"_s);
        text11.type(u"11"_s);
        text10.type(u"10"_s);
        QVERIFY(c.MoveNext());
        QCOMPARE(db.value(u"bil_air"_s, u"kegunaan"_s, 0), u"10"_s);
        // On this row the order of typing is turned round, so the other box wins. On the first row
        // text10 was typed last and "10" was stored; here "11" is.
        text10.type(u"10"_s);
        text11.type(u"11"_s);
        QVERIFY(c.MoveNext());
        QCOMPARE(db.value(u"bil_air"_s, u"kegunaan"_s, 1), u"11"_s);
    }

    void addNewAppendsAsTheLastRow()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        c.AddNew();
        QCOMPARE(nama.text(), QString()); // the boxes are emptied
        nama.set(u"Dewi"_s);
        // The move stores the new row first, so the last row it reaches is the one just added.
        QVERIFY(c.MoveLast());
        QCOMPARE(nama.text(), u"Dewi"_s);
        QCOMPARE(db.column(u"bil_air"_s, u"Nama"_s).last(), u"Dewi"_s);
        QCOMPARE(c.recordCount(), 4);
    }

    void cancelUpdateDropsTheNewRow()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        c.AddNew();
        nama.set(u"Dewi"_s);
        c.CancelUpdate();
        // The boxes show the first row again, where the cursor stood before AddNew().
        QCOMPARE(nama.text(), u"Ali"_s);
        // With the new row dropped nothing is left to store, and that counts as success.
        QVERIFY(c.storeChanges());
        QCOMPARE(db.count(u"bil_air"_s), 3);
    }

    void deleteThenMoveNextReachesTheFollowingRow()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        QVERIFY(c.MoveNext());
        nama.type(u"not stored: the row goes"_s);
        // Delete() throws away the pending text; writing it first would be a store into a row
        // about to go.
        QVERIFY(c.Delete());
        QVERIFY(c.MoveNext());
        // The cursor keeps the deleted row's place, so one MoveNext reaches the row that followed
        // and does not skip it.
        QCOMPARE(nama.text(), u"Chong"_s);
        QCOMPARE(db.column(u"bil_air"_s, u"Nama"_s), (QStringList{u"Ali"_s, u"Chong"_s}));
        // The last row: MoveNext sets EOF, MovePrevious comes back to the new last row.
        QVERIFY(c.Delete());
        QVERIFY(c.MoveNext());
        QVERIFY(c.isEOF());
        QVERIFY(c.MovePrevious());
        QCOMPARE(nama.text(), u"Ali"_s);
    }

    void keysAreNeverReused()
    {
        TestDb db;
        threeAccounts(db);
        // Removes the row with the highest key, which is the case where SQLite may hand out the
        // same number again unless the table forbids it.
        db.exec(u"DELETE FROM bil_air WHERE \"Nama\" = 'Chong'"_s);
        // VACUUM is run on the SQLite file only; there it can renumber rows whose key is not
        // declared as the table's integer primary key.
        if (!TestDb::onServer())
            db.exec(u"VACUUM"_s);
        db.addAccount(u"C"_s, u"Dewi"_s);
        const QStringList keys = db.column(u"bil_air"_s, u"turutan"_s);
        // The new account gets 4, not the freed 3, so an old key can't come to mean another
        // account.
        QCOMPARE(keys, (QStringList{u"1"_s, u"2"_s, u"4"_s}));
    }

    void seesWhatAnotherCursorStored()
    {
        TestDb db;
        threeAccounts(db);
        Cursor mine(db.path(), bilAir()), other(db.path(), bilAir());
        QVERIFY(mine.open() && other.open());
        // Edit(), setField() and Update() change a row without a bound box.
        other.Edit();
        other.setField(u"Nama"_s, u"Ali Baru"_s);
        QVERIFY(other.Update());
        other.AddNew();
        other.setField(u"Nama"_s, u"Dewi"_s);
        QVERIFY(other.Update());
        // The move reads the row from the database again, so it shows the new name although this
        // cursor was opened before the change.
        QVERIFY(mine.MoveFirst());
        QCOMPARE(mine.Fields(u"Nama"_s), u"Ali Baru"_s);
        QVERIFY(mine.MoveLast());
        // The last row is looked up at the time of the move, so a row added since open() is found.
        QCOMPARE(mine.Fields(u"Nama"_s), u"Dewi"_s);
        // A row removed elsewhere: the next move goes on from the row that followed it.
        QVERIFY(mine.MoveFirst() && mine.MoveNext());
        db.exec(u"DELETE FROM bil_air WHERE \"Nama\" = 'Bakar'"_s);
        QVERIFY(mine.MoveNext());
        QCOMPARE(mine.Fields(u"Nama"_s), u"Chong"_s);
    }

    void emptyRowOfTheSelectionIsStoredAndDeleted()
    {
        TestDb db;
        Cursor c(db.path(), bilAirAktif());
        QVERIFY(c.open());
        // No field is set before Update(), and a row of empty values must still be stored.
        c.AddNew();
        QVERIFY(c.Update());
        QCOMPARE(db.count(u"bil_air_aktif"_s), 1);
        QVERIFY(c.MoveFirst());
        // An empty row is still a row: its fields read the same as at EOF, and only hasRow() tells
        // the two apart.
        QVERIFY(c.hasRow());
        QCOMPARE(c.Fields(u"Gerai"_s), QString());
        QVERIFY(c.Delete());
        QCOMPARE(db.count(u"bil_air_aktif"_s), 0);
    }

    void smallWholeNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("stored");
        QTest::newRow("offset") << u"-150"_s << true;
        // The largest value of a signed 16-bit number; the next row, one higher, is refused.
        QTest::newRow("largest") << u"32767"_s << true;
        QTest::newRow("too large") << u"32768"_s << false;
        QTest::newRow("fraction") << u"1.5"_s << false;
        QTest::newRow("text") << u"kiri"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void smallWholeNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, stored);
        TestDb db;
        Cursor c(db.path(), harga());
        QVERIFY(c.open());
        Box kiri(c, u"kiri"_s);
        QCOMPARE(kiri.text(), u"0"_s);
        kiri.type(text);
        // Update() itself has to refuse the bad text. Nothing is rounded or cut to fit: "1.5" does
        // not become 1, and the stored 0 stays.
        QCOMPARE(c.Update(), stored);
        QCOMPARE(db.value(u"Harga"_s, u"kiri"_s), stored ? QString::number(text.toInt()) : u"0"_s);
        if (!stored) {
            QVERIFY(!c.lastError().isEmpty());
            QCOMPARE(kiri.text(), text); // what was typed stays
        }
    }

    // The store's own reason reaches the window as it is written, not as a database error.
    void storeOfARowDeletedElsewhereSaysSo()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        nama.type(u"Ali Bin Abu"_s);
        // The row goes away between being shown and being stored, so the update finds nothing to
        // change.
        db.exec(u"DELETE FROM bil_air WHERE \"Nama\" = 'Ali'"_s);
        QVERIFY(!c.Update());
        QCOMPARE(c.lastError(), u"Rekod ini telah dipadam oleh tetingkap lain."_s);
        // The text stays in the box, so what was typed is not lost with the row.
        QCOMPARE(nama.text(), u"Ali Bin Abu"_s);
    }

    void failedStoreKeepsTheRowAndTheTexts()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: the file taken away under the program (a server that goes away "
                  "is tested with several counters).");
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        nama.type(u"Ali Bin Abu"_s);

        // The file is taken away under the program: the store is refused, not lost.
        const QString aside = db.path() + u".aside"_s;
        QVERIFY(QFile::rename(db.path(), aside));
        // The move has to store the changed name first. As that fails, it does not move either,
        // and the position stays 0.
        QVERIFY(!c.MoveNext());
        QVERIFY(c.lastError().contains(u"hilang"_s));
        QCOMPARE(nama.text(), u"Ali Bin Abu"_s);
        QCOMPARE(c.position(), 0);
        // The change is still marked as pending, which is why the move after the file's return
        // stores it with no new typing.
        QVERIFY(c.hasPendingChanges());

        // Once the file is back the next store succeeds.
        QVERIFY(QFile::rename(aside, db.path()));
        QVERIFY(c.MoveNext());
        QCOMPARE(nama.text(), u"Bakar"_s);
        QCOMPARE(db.value(u"bil_air"_s, u"Nama"_s), u"Ali Bin Abu"_s);
    }

    void readingFollowsADatabaseRestoredFromACopy()
    {
        if (TestDb::onServer())
            QSKIP("Only the file: a copy of the file put back in its place.");
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        const QString copy = db.folder() + u"/salinan.db"_s;
        QVERIFY(QFile::copy(db.path(), copy));
        // Changes every name after the copy was made, so the two states of the file can be told
        // apart.
        db.exec(u"UPDATE bil_air SET Nama = 'lama'"_s);
        // Writes the log's content into the database file and empties the log, so no later changes
        // lie beside the file when the older copy takes its place.
        db.exec(u"PRAGMA wal_checkpoint(TRUNCATE)"_s);
        // The copy, from before the change, is put back in place of the file.
        QVERIFY(QFile::remove(db.path()));
        QVERIFY(QFile::rename(copy, db.path()));
        QVERIFY(c.MoveNext());
        // A cursor still reading the removed file through its old handle would find "lama" here.
        QCOMPARE(c.Fields(u"Nama"_s), u"Bakar"_s);
        QVERIFY(c.MoveFirst());
        QCOMPARE(c.Fields(u"Nama"_s), u"Ali"_s);
    }

    void addNewStoresTheRowShownFirst()
    {
        TestDb db;
        threeAccounts(db);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s);
        nama.type(u"Ali Bin Abu"_s);
        // AddNew() leaves the row like a move does, so the pending name is stored before the boxes
        // are emptied.
        QVERIFY(c.AddNew());
        QCOMPARE(db.value(u"bil_air"_s, u"Nama"_s), u"Ali Bin Abu"_s);
    }

    void rejectedWriteIsRolledBackWhole()
    {
        TestDb db;
        threeAccounts(db);
        // Every change to Nama is refused by the database itself.
        db.failWhen(u"no_nama"_s, u"BEFORE UPDATE OF \"Nama\""_s, u"bil_air"_s, {}, u"tidak"_s);
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Box nama(c, u"Nama"_s), no(c, u"No"_s);
        // Two boxes of one row are changed, and only Nama is refused by the database.
        no.type(u"99"_s);
        nama.type(u"Ali Bin Abu"_s);
        QVERIFY(!c.MoveNext());
        // The number was acceptable by itself, but it goes in the same write as the name and is
        // undone with it.
        QCOMPARE(db.value(u"bil_air"_s, u"No"_s), u"1"_s);
        QCOMPARE(no.text(), u"99"_s);
    }

    // The cursor keeps no list of keys: every move, compared with a plain ordered query of the
    // table as it is at that moment, while another connection adds accounts into their blocks,
    // deletes them, moves them to another block and puts every account in order again.
    void followsOthersChanges()
    {
        TestDb db;
        // Forty accounts spread over five blocks of eight, with numbers falling from 40 to 1, so
        // neither the block nor the number follows the order of insertion.
        for (int i = 0; i < 40; ++i)
            db.addAccount(u"B%1"_s.arg(i % 5), u"N%1"_s.arg(i), QString::number(40 - i));
        Cursor c(db.path(), bilAir());
        QVERIFY(c.open());
        Connection other(db.path());
        QVERIFY(other.open(nullptr));
        Accounts accounts(other);
        // A fixed seed repeats the same sequence of stores and moves on each run, so a failing
        // round can be found again.
        QRandomGenerator rng(20261225);
        // The rows as a plain query orders them now: (susunan, turutan) of each.
        const auto ordered = [&] {
            QList<std::pair<qint64, qint64>> out;
            QSqlQuery q(other.database());
            q.exec(u"SELECT susunan, turutan FROM bil_air ORDER BY susunan, turutan"_s);
            while (q.next())
                out << std::pair{q.value(0).toLongLong(), q.value(1).toLongLong()};
            return out;
        };
        // Gives 0 for a place outside the list, which stands for "no row" in the comparisons
        // below; the keys themselves start from 1.
        const auto keyAt = [](const QList<std::pair<qint64, qint64>>& rows, qsizetype i) {
            return i >= 0 && i < rows.size() ? rows[i].second : qint64(0);
        };
        // Needed when the cursor's own row is deleted by the other connection: the row can then no
        // longer say where it stood.
        std::pair<qint64, qint64> last{0, 0}; // where the cursor's row stood when it was last seen
        for (int round = 0; round < 400; ++round) {
            const auto before = ordered();
            // Another window's store.
            switch (rng.bounded(6)) {
            case 0: {
                Account a = Account::blank();
                // One of B0 to B5, so an account may also open a block that did not exist at the
                // start.
                a.set(u"Gerai", u"B%1"_s.arg(rng.bounded(6)));
                a.set(u"Nama", u"Baru %1"_s.arg(round));
                QVERIFY(accounts.create(a).ok());
                break;
            }
            case 1:
                if (!before.isEmpty()) {
                    // The account is picked from all rows, so it can be the very row the cursor
                    // stands on.
                    const auto a = accounts.read(keyAt(before, rng.bounded(int(before.size()))));
                    QVERIFY(a && accounts.remove(*a).ok());
                }
                break;
            case 2:
                if (!before.isEmpty()) {
                    auto a = accounts.read(keyAt(before, rng.bounded(int(before.size()))));
                    Account typed = *a;
                    // Another Gerai can move the account to another block, and so to another place
                    // in the order, while its key stays the same.
                    typed.set(u"Gerai", u"B%1"_s.arg(rng.bounded(6)));
                    QVERIFY(accounts.edit(*a, typed, {}).ok());
                }
                break;
            case 3:
                // Putting the whole table in order is allowed in one round out of forty, and then
                // only when this case is drawn.
                if (round % 40 == 3) {
                    QString error;
                    const auto p = order::plan(other.database(), &error);
                    QVERIFY(p && order::apply(other, *p, &error));
                }
                break;
            default:
                break;
            }
            // Read again after the other window's store, because the cursor's move has to match
            // the table as it is now.
            const auto rows = ordered();
            const qint64 was = c.hasRow() ? c.currentKey() : 0;
            // What a plain query says each move reaches, from where the row stands now (or
            // stood, when it is gone).
            qsizetype at = -1;
            for (qsizetype i = 0; i < rows.size(); ++i)
                if (rows[i].second == was)
                    at = i;
            // The present place is preferred to the remembered one, since the row may have been
            // moved without being deleted.
            const std::pair<qint64, qint64> from = at >= 0 ? rows[at] : last;
            // The first row that sorts after the place. With rows (10,1), (20,2), (30,3) and the
            // cursor at (20,2) this is index 2; once (20,2) is deleted it is index 1, which is
            // (30,3) in both cases.
            const auto after = std::upper_bound(rows.begin(), rows.end(), from) - rows.begin();
            // The last row that sorts before the place: lower_bound finds the first one not before
            // it, and one less is the row wanted. In the same example it is index 0, with or
            // without (20,2). At the first row it is -1, which keyAt() turns into 0.
            const auto beforeIt =
                std::lower_bound(rows.begin(), rows.end(), from) - rows.begin() - 1;
            qint64 expected = 0;
            switch (rng.bounded(5)) {
            case 0:
                QVERIFY(c.MoveFirst());
                expected = keyAt(rows, 0);
                break;
            case 1:
                QVERIFY(c.MoveLast());
                expected = keyAt(rows, rows.size() - 1);
                break;
            case 2: {
                const bool fromRow = was != 0;
                // Taken before the move, which changes these flags. Only BOF without EOF has a
                // first row to step to; in an empty table both are set.
                const bool bof = c.isBOF() && !c.isEOF();
                QVERIFY(c.MoveNext());
                // From a row the next one is expected, from before the first row the first one,
                // and from EOF no row at all.
                expected = fromRow ? keyAt(rows, after) : (bof ? keyAt(rows, 0) : 0);
                break;
            }
            case 3: {
                const bool fromRow = was != 0;
                const bool eof = c.isEOF() && !c.isBOF();
                QVERIFY(c.MovePrevious());
                expected =
                    fromRow ? keyAt(rows, beforeIt) : (eof ? keyAt(rows, rows.size() - 1) : 0);
                break;
            }
            default: {
                // In an empty table any key will do: MoveTo() succeeds and leaves the cursor
                // without a row.
                const qint64 k = rows.isEmpty() ? 1 : keyAt(rows, rng.bounded(int(rows.size())));
                QVERIFY(c.MoveTo(k));
                expected = rows.isEmpty() ? 0 : k;
                break;
            }
            }
            QCOMPARE(c.hasRow() ? c.currentKey() : qint64(0), expected);
            if (c.hasRow()) {
                // The place is noted now, while the row surely exists, because the next round may
                // delete it before the cursor moves again.
                for (const auto& r : rows)
                    if (r.second == c.currentKey())
                        last = r;
                // The key alone is not enough: the fields must also be those stored now, not ones
                // read before another window's edit.
                QCOMPARE(c.Fields(u"Nama"_s), accounts.read(c.currentKey())->value(u"Nama"));
            }
        }
    }
};

// No application object is created, as the boxes here are plain objects without widgets and no
// test waits for events.
QTEST_APPLESS_MAIN(TestCursor)
#include "test_cursor.moc"
