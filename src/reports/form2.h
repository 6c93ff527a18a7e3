#pragma once

#include "batch.h"
#include "store/operations/cursor.h"
#include "store/schema/connection.h"
#include "totals.h"
#include "ui/bound.h"
#include "ui/context.h"

#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace kelumbar::reports {

class SelectionModel;

// The report window: the active selection, its block totals and printouts.
class Form2 : public QWidget
{
    Q_OBJECT
public:
    explicit Form2(const ui::Context& context, QWidget* parent = nullptr);
    ~Form2() override;

    // Opens the cursors; false (with a notice shown) when the database cannot be read.
    bool load();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Loads the window afresh after the selection changed: title stored, cursor rows,
    // grid, lists, tick, texts and captions as on opening; with `keepChoice` the block typed or
    // chosen and the tick stay as they are.
    void reload(bool keepChoice = false);
    // Both block lists, cleared and built again; the texts shown stay.
    void buildLists();
    void readGrid();
    // Stores an edited title; false (with a notice shown) when the store fails.
    bool storeTitle();
    // The print settings as stored now; no value (with a notice shown) when they cannot be read.
    std::optional<BillSettings> printSettings();

    void Command1_Click();
    void Command3_Click();
    void Command4_Click();
    void Combo2_Click(int index);
    void Command2_Click();
    void Command5_Click();
    void Command6_Click(); // "Eksport"
    void Command7_Click(); // "Semak"
    void cetakBil();       // the bills themselves, after the checks

    ui::Context m_ctx;
    // The accounts and the selection are read through the store's connection and the grid's;
    // a cursor on either would read what nothing shows.
    store::Cursor Data3;       // Harga: the title; prints read the settings as stored at the time
    store::Connection m_store; // fills and empties the selection, reads the block lists
    store::Connection Adodc1;  // the grid's own connection
    std::unique_ptr<SelectionModel> m_grid;
    std::unique_ptr<ui::BoundLineEdit> m_tanda;
    // The runs of blocks of bil_air as last read, the list of all blocks made of them, and
    // the file's change count on m_store then: this window never writes bil_air, so the
    // list stands until another connection writes.
    QStringList m_allRuns;
    QStringList m_allBlocks;
    qint64 m_allBlocksVersion = -1;
    // The blocks of the selection as last known and the change count then; stale after
    // this window's own writes to the selection, which the count does not show.
    QStringList m_chosen;
    qint64 m_chosenVersion = -1;
    bool m_chosenKnown = false;
    // The totals of the whole selection as last read and the change count then; unknown after
    // this window's own writes to the selection.
    BlockTotals m_whole;
    qint64 m_wholeVersion = -1;
    bool m_wholeKnown = false;
    // Current change count of the file on m_store; -1 when it cannot be read.
    qint64 dataVersion();

    QLabel* Label1;        // "Tajuk :"
    QLineEdit* Text1;      // tanda: the report title
    QTableView* DataGrid1; // the active selection
    QGroupBox* Frame1;     // "Paparan Laporan"
    QComboBox* Combo1;     // "Semua" and the blocks of bil_air; may be typed
    QCheckBox* Check1;     // "Tambah Gerai Ke Laporan": add instead of replace
    QPushButton* Command1; // "Lihat": fill the selection
    QPushButton* Command3; // "Bersih": empty the selection
    QPushButton* Command7; // "Semak": the checks before printing, without printing
    QGroupBox* Frame2;     // "Jumlah RM Untuk Gerai"
    QComboBox* Combo2;     // the blocks of the selection
    QLabel* Label2;        // total of Bil_semasa
    QLabel* Label3;        // total of Tunggakan
    QLabel* Label4;        // total of lain_lain
    QLabel* Label5;        // total of Jumlah_perlu_bayar
    QLabel* Label6;        // total of BTRM
    QLabel* Label7;        // total of Bil_semasa over the whole selection
    QLabel* Label8;        // of Tunggakan
    QLabel* Label9;        // of lain_lain
    QLabel* Label10;       // of Jumlah_perlu_bayar
    QLabel* Label11;       // of BTRM
    QFrame* Line1;         // top of the frame around the totals
    QFrame* Line2;         // bottom of that frame
    QFrame* Line3;         // its left side
    QFrame* Line4;         // its right side, the left side of the whole selection's
    QFrame* Line5;         // top of the frame around the whole selection's totals
    QFrame* Line6;         // its bottom
    QFrame* Line7;         // its right side
    QPushButton* Command2; // "Cetak Laporan": the summary report
    QPushButton* Command5; // "Cetak Bil": the bills of the selection
    QPushButton* Command4; // "Keluar": empty the selection and close
    QPushButton* Command6; // "Eksport": the selection and its totals for a spreadsheet
};

} // namespace kelumbar::reports
