#pragma once

#include "import.h"
#include "store/operations/accounts.h"
#include "ui/context.h"
#include "ui/table_model.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableView;

namespace kelumbar::readings {

// "Import Bacaan": what every line of a file of readings will do, before anything is stored.
// "Simpan" stores the lines marked "akan disimpan", "Simpan Juga" those with findings too,
// noted; "Batal" stores nothing.
class ImportBacaan : public QWidget
{
    Q_OBJECT
public:
    ImportBacaan(const ui::Context& context, store::Accounts& accounts, const QString& file,
                 QList<Planned> plan, QWidget* parent = nullptr);

    const QList<Planned>& plan() const { return m_plan; }

Q_SIGNALS:
    // Readings were stored (some, or all).
    void stored();

private:
    void store(bool withFindings);

    ui::Context m_ctx;
    store::Accounts& m_accounts;
    QList<Planned> m_plan;
    ui::TableModel m_model;

    QLabel* Label1;        // the file and what it holds
    QTableView* DataGrid1; // every line and what it will do
    QPushButton* Command1; // "Simpan"
    QPushButton* Command2; // "Simpan Juga"
    QPushButton* Command3; // "Batal"
};

} // namespace kelumbar::readings
