#pragma once

#include "sandaran.h"

#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

struct sqlite3;

// Taking a copy of a database as one snapshot, and checking a copy as written.
namespace kelumbar::backup::snapshot {

// A connection of its own to a file, read-only or not, closed with the object.
class Db
{
public:
    Db(QString path, bool readOnly);
    ~Db();
    Db(const Db&) = delete;
    Db& operator=(const Db&) = delete;

    bool open(QString* error);
    QSqlDatabase database() const;
    sqlite3* handle() const;

private:
    QString m_path, m_name;
    bool m_readOnly;
};

// The contents as the connection sees them; in the caller's transaction when it has one.
std::optional<Contents> read(const QSqlDatabase& db, const QString& shownPath, QString* error);

// The first way a copy's contents differ from what it should hold, in Malay; `what` names the
// copy in the sentence ("salinan", "sandaran").
QString difference(const Contents& copy, const Contents& expected, const QString& what);

struct Hooks
{
    std::function<void()> afterSnapshot, whileCopying;
};

struct Taken
{
    Contents contents; // of the snapshot copied
    bool pageByPage = false;
    // Copied as the file's bytes: its length and a hash of each piece of kPiece bytes as it was
    // read from the snapshot (and written), to check the copy against.
    qint64 length = 0;
    std::vector<size_t> pieces;
};

constexpr qint64 kPiece = 4 << 20;

// Copies the database at `source` as one snapshot into `target`, a new empty file open for
// writing as `fd`, and reads the contents of that snapshot in the same read transaction. A
// `readOnly` source is not changed in any way. The copy is left in the rollback-journal form,
// so that reading it later leaves no file beside it. No value and a Malay message on failure.
std::optional<Taken> take(const QString& source, bool readOnly, int fd, const QString& target,
                          const Hooks& hooks, const Progress& progress, QString* error);

// Syncs the copy to the disk and, meanwhile, checks it: its bytes read back are those read from
// the snapshot (or, for a copy taken page by page, it holds what the snapshot held), it is a
// database of this program and, unless `integrityLater`, integrity_check says "ok" and it passes
// the checks of a restore (trusted: its triggers and its journal's chain). `readFd` is the copy
// open for reading. Empty when it passed, else the Malay reason.
QString checkCopy(int fd, int readFd, const QString& copy, const Taken& taken, bool integrityLater);

struct CopyOptions
{
    bool readOnly = false;   // the source is only read: no checkpoint of its WAL
    bool strictModes = true; // the copy must be 0600 (a USB stick may have no modes)
    bool replace = false;    // the copy may take the place of a file at the target
    // The copy's integrity_check is left to the caller, to run once it is in place.
    bool integrityLater = false;
    Hooks hooks;
    std::function<void(const QString& copy)> afterWrite;
    // Run on the copy once it passed its checks, before it is renamed: what it writes into the
    // copy takes the target's place with it, or nothing does. Every connection it opens is
    // closed when it returns. Empty when done, else the Malay reason.
    std::function<QString(const QString& copy)> beforeRename;
    // For tests: called with the copy just before it is renamed into place.
    std::function<void(const QString& copy)> atRename;
    Progress progress;
};

// Copies `source` to `target` through a temporary name beside it: written, synced, checked
// (checkCopy), then renamed into place and the folder synced. The snapshot copied, or no value
// and the Malay reason; on failure nothing is left at either name and a file at the target is
// untouched, except when the folder could not be synced after a copy replaced the file at the
// target (`replace`): then `renamed` is set, the copy being in place.
std::optional<Taken> checkedCopy(const QString& source, const QString& target,
                                 const CopyOptions& options, QString* error,
                                 bool* renamed = nullptr);

// Syncs the folder, so that a rename in it is on the disk: empty when done, else the Malay
// reason.
QString syncFolder(const QString& folder);

// Progress of one part of a longer step, as thousandths of the whole.
Progress part(const Progress& whole, int from, int to);

// integrity_check on the file, read-only: empty when "ok", else the Malay reason.
QString integrity(const QString& file);

} // namespace kelumbar::backup::snapshot
