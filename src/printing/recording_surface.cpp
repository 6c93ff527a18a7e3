/*
 * Records printing in memory instead of sending it to a device. Setters only store state; the
 * first Print, Line or Fill after a page ends opens a sheet through touch, which fixes that
 * sheet's orientation and paper. EndDoc moves the open document into the finished list and starts
 * an empty one. Jobs handed out are thin forwarders to one recorder, so they share its font,
 * position, page state and documents.
 */
#include "recording_surface.h"

namespace kelumbar::printing {

namespace {

// Passes every operation on to the recording surface.
class Forward : public Surface
{
public:
    explicit Forward(RecordingSurface& target) : m_to(target) {}
    void Orientation(int code) override { m_to.Orientation(code); }
    void Paper(PaperSize size) override { m_to.Paper(size); }
    void ScaleLeft(float value) override { m_to.ScaleLeft(value); }
    void ScaleTop(float value) override { m_to.ScaleTop(value); }
    void FontName(const QString& name) override { m_to.FontName(name); }
    void FontSize(float points) override { m_to.FontSize(points); }
    void FontBold(bool bold) override { m_to.FontBold(bold); }
    void CurrentX(float x) override { m_to.CurrentX(x); }
    void CurrentY(float y) override { m_to.CurrentY(y); }
    void Print(const QString& a, const QString& b, const QString& c) override { m_to.Print(a, b, c); }
    float ScaleHeight() override { return m_to.ScaleHeight(); }
    float ScaleWidth() override { return m_to.ScaleWidth(); }
    float TextWidth(const QString& text) override { return m_to.TextWidth(text); }
    bool TextFits(const QString& text, float width) override { return m_to.TextFits(text, width); }
    void Line(float x, float y, float dx, float dy) override { m_to.Line(x, y, dx, dy); }
    void Fill(float x, float y, float width, float height) override
    {
        m_to.Fill(x, y, width, height);
    }
    void NewPage() override { m_to.NewPage(); }
    PrintResult EndDoc() override { return m_to.EndDoc(); }

private:
    // Not owned: the recorder must outlive each job. Destroying a job ends nothing, so without
    // EndDoc its output stays in the open document and the next job adds to it.
    RecordingSurface& m_to;
};

} // namespace

RecordingSurface::RecordingSurface(float portraitHeight, float landscapeHeight)
    : m_portrait(portraitHeight), m_landscape(landscapeHeight)
{
}

void RecordingSurface::Orientation(int code) { m_pending = code; }

void RecordingSurface::Paper(PaperSize size) { m_pendingPaper = size; }

// Counting sheets here rather than in NewPage means blank pages add none. Orientation or Paper
// called while a page is open waits for the next sheet.
void RecordingSurface::touch()
{
    if (m_pageOpen)
        return;
    m_pageOpen = true;
    m_pageOrientation = m_pending;
    m_pagePaper = m_pendingPaper;
    ++current.pages;
    current.orientations << m_pageOrientation;
    current.papers << m_pagePaper;
}

void RecordingSurface::Print(const QString& a, const QString& b, const QString& c)
{
    // Runs before touch, so the callback sees the page count without the sheet this Print may
    // open.
    if (onPrint)
        onPrint();
    touch();
    QStringList texts{a};
    // Tests null, not empty: a null b before a given c is still kept, so c stays third.
    if (!b.isNull() || !c.isNull())
        texts << b;
    if (!c.isNull())
        texts << c;
    current.texts.append({current.pages, m_x, m_y, m_font, m_size, m_bold, m_pageOrientation, texts});
}

float RecordingSurface::ScaleHeight()
{
    ++heightReads;
    const int o = m_pageOpen ? m_pageOrientation : m_pending;
    // An open page answers with its own paper and orientation, otherwise the pending ones count:
    // A5 landscape gives a height of 7700 by default.
    if ((m_pageOpen ? m_pagePaper : m_pendingPaper) == PaperSize::A5)
        return o == 2 ? a5Width : a5Height;
    return o == 2 ? m_landscape : m_portrait;
}

float RecordingSurface::ScaleWidth()
{
    const int o = m_pageOpen ? m_pageOrientation : m_pending;
    if ((m_pageOpen ? m_pagePaper : m_pendingPaper) == PaperSize::A5)
        return o == 2 ? a5Height : a5Width;
    return o == 2 ? landscapeWidth : portraitWidth;
}

// Zero until FontSize is set; five characters at 10 points give 600.
float RecordingSurface::TextWidth(const QString& text) { return float(text.size()) * 12 * m_size; }

void RecordingSurface::Line(float x, float y, float dx, float dy)
{
    touch();
    current.lines.append({current.pages, x, y, dx, dy, m_pageOrientation});
}

void RecordingSurface::Fill(float x, float y, float width, float height)
{
    touch();
    current.boxes.append({current.pages, x, y, width, height});
}

void RecordingSurface::NewPage() { m_pageOpen = false; }

PrintResult RecordingSurface::EndDoc()
{
    m_pageOpen = false;
    // Read before the reset below clears the count. Font, position and pending orientation and
    // paper carry over to the next document.
    const bool any = current.pages > 0;
    documents.append(current);
    current = Document{};
    if (endDocResult)
        return *endDocResult;
    return {any ? PrintResult::Outcome::Printed : PrintResult::Outcome::Nothing, {}, {}};
}

QList<RecordingSurface::Text> RecordingSurface::allTexts() const
{
    QList<Text> out;
    for (const auto& d : documents)
        out += d.texts;
    return out;
}

std::unique_ptr<Surface> RecordingSurface::job(const QString& what)
{
    jobs << what;
    return std::make_unique<Forward>(*this);
}

} // namespace kelumbar::printing
