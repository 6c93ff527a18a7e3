#pragma once

#include "block.h"
#include "import_bacaan.h"
#include "store/schema/connection.h"
#include "ui/context.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace kelumbar::readings {

// The rows of a block as the grid shows them: all, or those not yet read this cycle. Typing into
// "Bacaan Semasa" or "Digit", and ticking "Anggaran", is handed on through `edited`, to be
// taken once the cell's editor has closed.
class BlockModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit BlockModel(Block& block, QObject* parent = nullptr);

    // Shows only the rows not read this cycle (as they are now), or all of them.
    void setUnreadOnly(bool unread);
    // The rows read again.
    void reset();
    // The block's row of a row of the grid, and back (-1 when it is not shown).
    int blockRow(int row) const { return m_rows.value(row, -1); }
    int gridRow(int blockRow) const { return int(m_rows.indexOf(blockRow)); }
    // A row of the block changed.
    void changed(int blockRow);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

Q_SIGNALS:
    void edited(int blockRow, int column, const QString& text);

private:
    void filter();

    Block& m_block;
    bool m_unreadOnly = false;
    QList<int> m_rows;
};

// "Bacaan Meter Mengikut Gerai": the readings of a block taken down one column with Enter, the
// meter reader's sheet printed, readings imported from a file.
class BacaanBlok : public QWidget
{
    Q_OBJECT
public:
    // `block`: the block shown first (the first of the list when empty or not there).
    explicit BacaanBlok(const ui::Context& context, const QString& block = {},
                        QWidget* parent = nullptr);
    ~BacaanBlok() override;

    // Reads the blocks and the block's accounts; false (with a notice shown) when it cannot.
    bool load();
    Block& block() { return m_block; }
    ImportBacaan* importWindow() const { return m_import; }

Q_SIGNALS:
    // The window is closing: what it stored is stored.
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Combo1_Click();     // "Gerai"
    void DTPicker1_Change(); // "Tarikh Bacaan"
    void Check1_Click();     // "Belum dibaca sahaja"
    void Command1_Click();   // "Cetak Senarai Bacaan"
    void Command2_Click();   // "Import Bacaan..."
    void take(int blockRow, int column, const QString& text);
    void reread();
    void showBlock(const QString& block);
    void after(int blockRow, Block::Result result, bool moveOn);
    void tell(const QString& text, bool critical = false);
    void focusReading(int gridRow);
    void sizeColumns();

    ui::Context m_ctx;
    store::Connection m_conn;
    Block m_block;
    QList<Run> m_runs;
    QString m_first;
    BlockModel* m_model;
    bool m_taking = false; // a cell's text is being taken: questions may be open
    bool m_justLoaded = false;
    QPointer<ImportBacaan> m_import;

    QComboBox* Combo1;     // "Gerai"
    QDateEdit* DTPicker1;  // "Tarikh Bacaan"
    QCheckBox* Check1;     // "Belum dibaca sahaja"
    QTableView* DataGrid1; // the accounts of the block
    QLabel* Label1;        // "N daripada M akaun sudah dibaca"
    QPushButton* Command1; // "Cetak Senarai Bacaan"
    QPushButton* Command2; // "Import Bacaan..."
    QPushButton* Command3; // "Tutup"
};

// Opens the grid on a block, over the window given; nullptr (with a notice shown) when it cannot
// be read.
BacaanBlok* showBacaanBlok(const ui::Context& context, const QString& block, QWidget* parent);

} // namespace kelumbar::readings
