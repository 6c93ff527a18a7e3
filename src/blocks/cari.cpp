#include "cari.h"

#include "store/operations/blocks.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace kelumbar::blocks {

namespace {

constexpr int kShown = 200; // the matches listed; the count tells how many more there are

// The order must match the header labels and the texts that search() puts in each row.
enum Column
{
    No,
    Gerai,
    Nama,
    Jumlah
};

} // namespace

Cari::Cari(store::Connection& connection, QWidget* parent) : QWidget(parent), m_conn(connection)
{
    setObjectName(u"Cari"_s);
    auto* label = new QLabel(u"Cari :"_s);
    label->setObjectName(u"LabelCari"_s);
    m_box = new QLineEdit;
    m_box->setObjectName(u"TextCari"_s);
    m_box->setAccessibleName(u"Cari"_s);
    m_box->setPlaceholderText(u"Nama atau No gerai"_s);
    m_box->setClearButtonEnabled(true);
    m_box->installEventFilter(this);
    m_list = new QTreeWidget;
    m_list->setObjectName(u"ListCari"_s);
    m_list->setAccessibleName(u"Hasil Carian"_s);
    m_list->setHeaderLabels({u"No"_s, u"Gerai"_s, u"Nama"_s, u"Jumlah perlu bayar"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setWordWrap(false);
    // A view answers -1 for a row it does not have; the height is then 110 pixels instead of six
    // rows.
    m_list->setFixedHeight(m_list->sizeHintForRow(0) > 0 ? m_list->sizeHintForRow(0) * 6 : 110);
    // Every heading whole: the name takes what the others leave.
    m_list->header()->setStretchLastSection(false);
    for (int c : {No, Gerai, Jumlah})
        m_list->header()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(Nama, QHeaderView::Stretch);
    m_list->installEventFilter(this);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_box, 1);
    auto* top = new QVBoxLayout(this);
    top->setContentsMargins(0, 0, 0, 0);
    top->addLayout(row);
    top->addWidget(m_list);

    // textChanged also fires for the clear button and for text set by code, so the list follows
    // those too.
    connect(m_box, &QLineEdit::textChanged, this, &Cari::search);
    connect(m_list, &QTreeWidget::itemDoubleClicked, this, [this] { choose(); });
}

void Cari::search(const QString& text)
{
    m_list->clear();
    int total = 0;
    bool atLeast = false;
    const auto found =
        store::blocks::find(m_conn.database(), text, kShown, &total, nullptr, &atLeast);
    QList<QTreeWidgetItem*> items;
    for (const auto& f : found) {
        auto* item = new QTreeWidgetItem({f.no, f.gerai, f.nama, f.jumlah});
        // The key travels with the row, out of sight. The closing row that tells of further
        // matches gets none, and choose() knows it by that.
        item->setData(No, Qt::UserRole, f.key);
        item->setTextAlignment(Jumlah, Qt::AlignRight | Qt::AlignVCenter);
        items << item;
    }
    // With 200 rows listed of 350 matches, the closing row says that 150 more exist. When atLeast
    // is set the total is only a lower bound, so no remainder can be given and the text says "more
    // than" instead.
    if (atLeast || total > int(found.size())) {
        const QString what =
            atLeast ? u"... %1 akaun pertama; lebih daripada %2 akaun sepadan"_s.arg(found.size())
                          .arg(QLocale(QLocale::English).toString(total))
                    : u"... dan %1 akaun lagi"_s.arg(total - found.size());
        auto* more = new QTreeWidgetItem({QString(), QString(), what});
        more->setFlags(Qt::NoItemFlags);
        items << more;
    }
    m_list->addTopLevelItems(items);
    // Marks the first match so that Enter straight after typing chooses it. With no match nothing
    // is marked and choose() does nothing.
    if (!found.isEmpty())
        m_list->setCurrentItem(m_list->topLevelItem(0));
}

void Cari::choose()
{
    const QTreeWidgetItem* item = m_list->currentItem();
    if (!item || !item->data(No, Qt::UserRole).isValid())
        return;
    Q_EMIT chosen(item->data(No, Qt::UserRole).toLongLong());
}

// Enter in the box chooses the account marked in the list; the arrows move the mark.
bool Cari::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Works from the box and from the list alike. The key is consumed here, so it does not go
        // on to a default button of the window.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            choose();
            return true;
        }
        if (watched == m_box && (key == Qt::Key_Down || key == Qt::Key_Up)) {
            // Without a mark the row is -1, so Down goes to the first row. Beyond either end
            // topLevelItem gives null and the mark stays where it is; it does not wrap around.
            const int at = m_list->currentIndex().row() + (key == Qt::Key_Down ? 1 : -1);
            if (QTreeWidgetItem* item = m_list->topLevelItem(at);
                item && item->flags() != Qt::NoItemFlags)
                m_list->setCurrentItem(item);
            // Consumed even when the mark could not move. The list's own arrow keys do not come
            // through here, as the test asks for the box.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace kelumbar::blocks
