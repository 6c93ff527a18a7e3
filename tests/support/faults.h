#pragma once

#include <QString>
#include <QTemporaryDir>

// Real faults under a database: a small file system of its own (a tmpfs mounted for the
// test, so root needs it too) that can be filled up or made read-only, and a file that can be
// taken away and put back.
class Faults
{
public:
    Faults();
    ~Faults();

    // False when this machine does not let the test mount a file system; why() says why.
    bool ok() const { return m_mounted; }
    const QString& why() const { return m_why; }
    // Where a database on this file system goes.
    QString folder() const { return m_dir.path(); }

    bool fill();     // the disk is full
    bool unfill();   // room again
    bool readOnly(); // the file system refuses every write
    bool writable();
    bool removeFile(const QString& path); // the file is taken away under the program
    bool restoreFile(const QString& path);

private:
    bool mount(const QStringList& args);

    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_why;
};
