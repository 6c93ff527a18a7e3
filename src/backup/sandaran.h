#pragma once

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Backups of the database: checked copies in the folder "sandaran" beside it, named by their
// date and time ("bil air-20261222-173005.db"). A copy is written under a temporary name,
// synced, and counted as a backup only once it has passed its checks and been renamed into
// place; a copy that fails is removed and no older backup is touched because of it. A backup
// whose integrity_check is left to run after the clerk stopped waiting waits for it under a
// name of its own ("bil air-20261222-173005.db.semak"): whole, synced, its bytes those of the
// snapshot, but no backup until it passed.
namespace kelumbar::backup {

// How far a long step has come, in thousandths; -1 while it works on something it cannot
// measure (the checks).
using Progress = std::function<void(int permille)>;

// What a database file holds, read in one snapshot: the rows of every table, the last key
// each table has given, the end of the journal and the file's version. Two files that hold
// the same are taken to be the same database state: every store of an account, of the
// system values or of the password adds a journal entry, and every row added to or removed
// from any table moves its count or its last key.
struct Contents
{
    QMap<QString, qint64> rows;     // every table, by name
    QMap<QString, qint64> lastKeys; // sqlite_sequence
    qint64 journalEnd = 0;          // key of the last journal entry; 0 when there is none
    QString chain;                  // its chain value
    int version = 0;

    qint64 accounts() const;
    qint64 entries() const;
    bool operator==(const Contents&) const = default;
};

// One backup in the folder.
struct Backup
{
    QString path;
    QDateTime time; // from its name
    qint64 size = 0;
};

// The folder of the backups of the database at path.
QString folderOf(const QString& databasePath);

// A file that fails a backup's checks (damaged, its journal broken) kept whole all the same
// before anything is put in its place: its bytes as they are, with its WAL and rollback journal,
// in the backups' folder under "<stem>.rosak" (never listed, never restored, never removed by the
// keeping rule), synced with the folder. No value and the Malay reason when it cannot be kept.
std::optional<Backup> keepAsItIs(const QString& databasePath, QString* error = nullptr);

// The backups of the database, newest first. Files of a backup under way, or of one cut
// off, are not among them.
QList<Backup> list(const QString& databasePath);

// The contents of a database or backup file, read without changing it; no value (and a
// Malay message) when it cannot be read.
std::optional<Contents> contentsOf(const QString& file, QString* error = nullptr);

// Checks a file as a database that may be restored or kept: SQLite finds it whole
// (integrity_check), it is a database of this program, its triggers are the program's own for
// its version and its journal's chain is whole. Its contents, or no value and the reason in
// Malay.
std::optional<Contents> inspect(const QString& file, QString* error = nullptr);

// What protects a file is in the file itself: its triggers and its journal's chain. Empty when
// its triggers are the program's own for its version and its chain is whole, else the Malay
// reason: such a file could carry a history rewritten or a series of receipts changed.
QString trusted(const QString& file);

// Each backup's journal end (its last entry and chain value) checked against the journal of an
// open database: a history rewritten before the newest backup shows even where the chain was
// worked out again. One Malay sentence per backup that does not match; none when all do. `checked`
// receives how many backups were read.
QStringList journalEndsAgainst(const QString& databasePath, const QSqlDatabase& db,
                               int* checked = nullptr);

struct Options
{
    QDateTime time;    // of the name, and "today" for the keeping rule; now when not set
    Progress progress; // called from the thread that makes the backup
    // For tests: called once the snapshot is taken and before the copy is made, then while
    // the copy is being made, then with the copy as written, before its checks.
    std::function<void()> afterSnapshot, whileCopying;
    std::function<void(const QString& copy)> afterWrite;
    // A backup the keeping rule must not remove now (the one being restored).
    QString keep;
    // The file copied when it is not the database itself: the copy a restore is about to put in
    // its place, kept as a backup of the database before the steps of its versions change it.
    QString from;
    // Only the copy of the snapshot, its bytes read back, the sync and the rename are waited
    // for; its integrity_check then runs in a thread (Checks), and the backup counts, and the
    // keeping rule runs, only once it passed. A backup that is the safety net of a step about
    // to follow is made without it.
    bool checkLater = false;
};

struct Made
{
    Backup backup;
    Contents contents;
    // Whether the copy was taken page by page through SQLite, rather than as the file's bytes
    // (which the snapshot allowed).
    bool pageByPage = false;
    // False while its integrity_check is still to pass (checkLater): until then it lies at
    // uncheckedName(backup.path).
    bool checked = true;
};

// While it lives, the keeping rule does not remove the file (a backup being restored), whichever
// backup or check runs it.
class Spare
{
public:
    explicit Spare(const QString& file);
    ~Spare();
    Spare(const Spare&) = delete;
    Spare& operator=(const Spare&) = delete;

private:
    QString m_file;
};

// Makes a backup of the database at path, then removes the backups the keeping rule no
// longer keeps. No value, and a Malay message, when it failed: then nothing was changed. Of a
// database on a PostgreSQL server the backup is a dump (dump.h), read back before it counts, in
// the program's data folder; checkLater does not apply to it.

std::optional<Made> make(const QString& databasePath, QString* error = nullptr,
                         const Options& options = {});

// Whether the database holds anything its newest backup does not (true when there is none,
// or when either cannot be read).
bool changedSinceNewest(const QString& databasePath);

// Copies a backup into another folder (a USB stick) under its own name (another when that is
// taken: nothing is overwritten), checked again there. The path of the copy, or empty and a
// Malay message.
QString copyTo(const QString& backupFile, const QString& folder, QString* error = nullptr,
               const Progress& progress = {});

// The date and time in a backup's name; invalid for a file not named as a backup.
QDateTime timeOfName(const QString& fileName);

// Where a backup lies while its integrity_check is still to pass.
QString uncheckedName(const QString& backupPath);

// The backups of the database whose integrity_check is still to pass, oldest first, each with
// the path where it lies now: made with checkLater, or left so by a program that ended before
// their check did.
QList<Backup> unchecked(const QString& databasePath);

// The integrity_check of such a backup: passed, it takes its name as a backup and the keeping
// rule runs; failed, it is removed. Empty when it passed, else the Malay sentence for the
// clerk.
QString settle(const QString& databasePath, const QString& uncheckedFile);

} // namespace kelumbar::backup
