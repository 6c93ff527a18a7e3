#pragma once

#include <QString>

// The file steps the backups, the restore and the printouts share: folders and files that are
// their owner's alone, copies synced to the disk, names never overwritten.
namespace kelumbar::store::files {

// Makes the folder, or narrows it when it is there already, to be its owner's alone (0700)
// whatever the umask. Empty when done, else the Malay message.
QString ownersFolder(const QString& folder);

// A new empty file, its owner's alone (0600) whatever the umask, open for writing; -1 and a
// Malay message when it cannot be made (or is there already). `strict`: fail when the mode
// cannot be set; a USB stick's file system may have no modes at all.
int createOwnersFile(const QString& path, QString* error, bool strict = true);

// Why writing at path failed, for the error number of the system, in Malay.
QString writeFailure(int err, const QString& path);

// Why a file being written at path could not be written whole, when the system gave no reason:
// the disk full (next to no room left on its file system), writing refused in its folder, or
// neither known. In Malay, naming the file.
QString incompleteWrite(const QString& path);

// Renames `from` to `to` unless `to` exists; the error number of the system, or 0.
int renameNoReplace(const QString& from, const QString& to);

// Syncs a folder, so that a rename in it is on the disk.
bool syncFolder(const QString& folder);

// Removes a file with what SQLite may have left beside it.
void removeWithSides(const QString& path);

// The name in `folder` for `stem` + ".db" that is free: "stem.db", else "stem-2.db"...
QString freeName(const QString& folder, const QString& stem);

} // namespace kelumbar::store::files
