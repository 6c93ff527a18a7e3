#pragma once

#include "surface.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The bill on the pre-printed form: nineteen items, each at a column and a row measured
// from the offsets kiri and atas.
namespace kelumbar::printing {

struct BillItem
{
    enum class Kind {
        Field,     // the value of a field
        Text,      // a fixed text
        StallLine, // "No.", the stall number followed by ", ", the stall block
    };
    Kind kind;
    QString value; // field name or fixed text
    bool money;    // ends where "00000000" printed at the column would end
    int column;
    int row;
};

// The nineteen items in print order.
const QList<BillItem>& billLayout();

// The value of an account field (names as the database spells them).
using FieldLookup = std::function<QString(const QString& field)>;

// The texts that one item prints, whole.
QStringList billItemTexts(const BillItem& item, const FieldLookup& value);

// One item as it goes on the page: the top-left of its line and its texts.
struct PlacedItem
{
    float x, y;
    QStringList texts;
};

// Orientation, origin and font of a bill page.
void beginBill(Surface& surface, int orientation);
// The nineteen items at kiri and atas, measured in the surface's current font. A money item
// ends where "00000000" printed at its column would end, so that the amounts of every bill end
// at one X. Any other text ends at its column: where the next item of its row begins, the
// last of a row at the right edge of the printable area (fitTexts); a text that begins past
// that edge is left whole.
QList<PlacedItem> placeBillItems(Surface& surface, const FieldLookup& value, int kiri, int atas);
// The nineteen items at kiri and atas, placed by placeBillItems; and "ANGGARAN" beside "Semasa:"
// when the current reading is an estimate (the field anggaran holds a text).
inline const QString kAnggaran = QStringLiteral("anggaran");
inline constexpr int kAnggaranColumn = 3600, kAnggaranRow = 3450;
void printBillItems(Surface& surface, const FieldLookup& value, int kiri, int atas);

// The alignment test page: five guide lines at the offsets, the document left open.
void drawTestPage(Surface& surface, int kiri, int atas, int orientation);
// The test page as one document, ended.
PrintResult printTestPage(Surface& surface, int kiri, int atas, int orientation);

} // namespace kelumbar::printing
