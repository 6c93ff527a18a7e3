#pragma once

#include "sandaran.h"
#include "ui/context.h"

#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class QTreeWidget;

namespace kelumbar::backup {

// What the login window lends the backup window for a restore.
struct Hooks
{
    // The names of the windows open on the database that must be closed before a restore.
    std::function<QStringList()> openWindows;
    // The login window lets go of the file, and takes it up again afterwards: locked, asking
    // for the password, when another file has been put in place.
    std::function<void()> release;
    std::function<void(bool replaced)> resume;
};

// "Sandaran dan Pemulihan": the backups, newest first, and what can be done with them.
class Form7 : public QWidget
{
    Q_OBJECT
public:
    Form7(const ui::Context& context, Hooks hooks, QWidget* parent = nullptr);
    ~Form7() override;

    bool load();

private:
    // Reads the backups again, checked and still unchecked, and tells what failed its check.
    void fill();
    void checksEnded(const QString& databasePath);
    std::optional<Backup> chosen() const;
    void butang(bool flag);
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    // The restore of a file, or of a server's dump (restoring.h), and what the clerk is told.
    void pulihkan(const QString& file);

    ui::Context m_ctx;
    Hooks m_hooks;
    QList<Backup> m_backups; // those that may be chosen, checked
    // While the window works, the end of a check only marks the list as old.
    struct Working;
    int m_working = 0;
    bool m_checkedMeanwhile = false;

    QLabel* Label1;        // the folder of the backups
    QTreeWidget* List1;    // the backups
    QPushButton* Command1; // "Buat Sandaran"
    QPushButton* Command2; // "Salin Ke..."
    QPushButton* Command3; // "Pulihkan"
    QPushButton* Command4; // "Pulih Dari Fail..."
    QPushButton* Command5; // "Salin Ke Fail", on a server only
    bool m_onServer = false;
};

// A size as the window shows it: "12.3 MB".
QString sizeText(qint64 bytes);

} // namespace kelumbar::backup
