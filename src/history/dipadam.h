#pragma once

#include "deleted.h"
#include "store/schema/connection.h"
#include "ui/context.h"
#include "ui/table_model.h"

#include <QWidget>

class QPushButton;
class QTableView;

namespace kelumbar::history {

// "Akaun Dipadam": the deleted accounts from their deletion entries; the statement of one, and
// its restoration as a new account.
class AkaunDipadam : public QWidget
{
    Q_OBJECT
public:
    explicit AkaunDipadam(const ui::Context& context, QWidget* parent = nullptr);
    ~AkaunDipadam() override;

    // Reads the list; false (with a notice shown) when the journal cannot be read.
    bool load();

private:
    bool readList();
    const Deleted* chosen() const;
    void Command1_Click(); // "Lihat Penyata"
    void Command2_Click(); // "Pulihkan"

    ui::Context m_ctx;
    store::Connection m_conn;
    QList<Deleted> m_accounts;
    ui::TableModel m_model;

    QTableView* DataGrid1; // the deleted accounts, oldest deletion first
    QPushButton* Command1; // "Lihat Penyata"
    QPushButton* Command2; // "Pulihkan"
    QPushButton* Command3; // "Tutup"
};

// Opens the list, modal over the window given; nullptr (with a notice shown) when it cannot
// be read.
AkaunDipadam* showDeleted(const ui::Context& context, QWidget* parent);

} // namespace kelumbar::history
