#pragma once

#include "store/schema/connection.h"

#include <QWidget>

class QLineEdit;
class QTreeWidget;

namespace kelumbar::blocks {

// The search box "Cari" of the account screen: typing part of a name or a stall number lists
// the matching accounts (No, Gerai, Nama, Jumlah perlu bayar) in their order as the clerk
// types; Enter or a double click chooses one.
class Cari : public QWidget
{
    Q_OBJECT
public:
    // Searches through the window's connection, which the window opens.
    explicit Cari(store::Connection& connection, QWidget* parent = nullptr);

    QLineEdit* box() const { return m_box; }
    QTreeWidget* list() const { return m_list; }

Q_SIGNALS:
    // The account chosen, by its hidden key.
    void chosen(qint64 key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search(const QString& text);
    void choose();

    store::Connection& m_conn;
    QLineEdit* m_box;
    QTreeWidget* m_list;
};

} // namespace kelumbar::blocks
