#pragma once

#include <QString>

// The printer surface: a paged drawing target with a current position and font and one
// open document. Positions are twips (1,440 to the inch) from the top-left corner of the
// printable area, X to the right and Y downwards.
namespace kelumbar::printing {

struct PrintResult
{
    enum class Outcome {
        Nothing, // the document had no output: no sheet
        Printed, // sent to the printer
        SavedAsPdf, // no printer on this system: written to a PDF file
        Failed,
    };
    Outcome outcome = Outcome::Nothing;
    QString file;  // the PDF written, for SavedAsPdf
    QString error; // Malay text, for Failed
};

// The paper a printout asks for.
enum class PaperSize {
    A4,
    A5,
};

class Surface
{
public:
    virtual ~Surface() = default;

    // 1 portrait, 2 landscape; applies to the pages begun after it.
    virtual void Orientation(int code) = 0;
    // The paper of the pages begun after it; a printer that has no A5 takes A4. Without it, the
    // printer's own paper.
    virtual void Paper(PaperSize size) = 0;
    // The coordinates of the left and top edges of the printable area (every print uses 0).
    virtual void ScaleLeft(float value) = 0;
    virtual void ScaleTop(float value) = 0;
    virtual void FontName(const QString& name) = 0;
    virtual void FontSize(float points) = 0;
    virtual void FontBold(bool bold) = 0;
    virtual void CurrentX(float x) = 0;
    virtual void CurrentY(float y) = 0;
    // One to three texts, one after another on one line, the line's top-left at the
    // current position.
    virtual void Print(const QString& a, const QString& b = {}, const QString& c = {}) = 0;
    // Height and width of the printable area for the orientation in force.
    virtual float ScaleHeight() = 0;
    virtual float ScaleWidth() = 0;
    // The width of `text` printed in the current font.
    virtual float TextWidth(const QString& text) = 0;
    // Whether `text` printed in the current font ends within `width`: always what
    // TextWidth(text) <= width says, which a surface may know without measuring the text.
    virtual bool TextFits(const QString& text, float width) { return TextWidth(text) <= width; }
    // A black line of the thinnest pen from (x, y) to (x + dx, y + dy).
    virtual void Line(float x, float y, float dx, float dy) = 0;
    // A black rectangle, filled, its top-left at (x, y): the squares of a QR code.
    virtual void Fill(float x, float y, float width, float height) = 0;
    // Ends the page; a NewPage that no output follows adds no sheet.
    virtual void NewPage() = 0;
    // Ends the document and releases it; a document without output prints nothing.
    virtual PrintResult EndDoc() = 0;
};

} // namespace kelumbar::printing
