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
    // The same folder as the program sees it: a view of its own that can be made read-only
    // while the test writes through folder().
    QString view() const { return m_view.path(); }
    // Keeps a connection open on a database of folder(), so that its journal files stay.
    void keepOpen(const QString& path);

    bool fill();     // the disk is full
    bool unfill();   // room again
    bool readOnly(); // the view refuses every write (no file may be open for writing through it)
    bool writable();
    bool removeFile(const QString& path); // the file is taken away under the program
    bool restoreFile(const QString& path);

private:
    bool mount(const QStringList& args);

    QTemporaryDir m_dir, m_view;
    bool m_mounted = false;
    bool m_viewMounted = false;
    QString m_keeper;
    QString m_why;
};
