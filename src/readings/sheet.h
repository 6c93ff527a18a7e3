#pragma once

#include "printing/surface.h"

#include <QDate>
#include <QList>
#include <QString>

// The meter reader's sheet of a block: a row per account in kept order with the reading it
// follows and an empty box for the reading and one for a note, on A4 portrait. No widgets.
namespace kelumbar::readings {

class Block;

struct SheetRow
{
    QString no, nama, bacaanDahulu, tarikhDahulu;
    QString bacaan; // the reading already taken this cycle: printed instead of the box
};

struct Sheet
{
    QString block;
    QDate date;
    QList<SheetRow> rows;
};

// The sheet of the block's rows as they stand.
Sheet sheetOf(const Block& block);

// One page of the sheet as it will be printed.
struct SheetPage
{
    struct Text
    {
        float x, y, size;
        bool bold;
        QString text;
        float width; // the column's width: a text ends there; 0 for the rest of the line
        bool right;  // a number: it ends at the column's right
    };
    struct Box
    {
        float x, y, width, height;
    };
    QList<Text> texts;
    QList<Box> boxes;
    float foot = 0;
};
// The sheet laid out on pages of the height given.
QList<SheetPage> layoutSheet(const Sheet& sheet, float pageHeight);

// Prints the sheet: "SENARAI BACAAN METER", the council, the block and the date, the headings
// on every page, "Muka surat N daripada M" at each foot.
void printSheet(printing::Surface& surface, const Sheet& sheet);

} // namespace kelumbar::readings
