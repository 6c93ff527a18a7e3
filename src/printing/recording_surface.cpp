#include "recording_surface.h"

namespace kelumbar::printing {

RecordingSurface::RecordingSurface(float portraitHeight, float landscapeHeight)
    : m_portrait(portraitHeight), m_landscape(landscapeHeight)
{
}

void RecordingSurface::Orientation(int code) { m_pending = code; }

void RecordingSurface::touch()
{
    if (m_pageOpen)
        return;
    m_pageOpen = true;
    m_pageOrientation = m_pending;
    ++current.pages;
    current.orientations << m_pageOrientation;
}

void RecordingSurface::Print(const QString& a, const QString& b, const QString& c)
{
    touch();
    QStringList texts{a};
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
    return o == 2 ? m_landscape : m_portrait;
}

void RecordingSurface::Line(float x, float y, float dx, float dy)
{
    touch();
    current.lines.append({current.pages, x, y, dx, dy, m_pageOrientation});
}

void RecordingSurface::NewPage() { m_pageOpen = false; }

PrintResult RecordingSurface::EndDoc()
{
    m_pageOpen = false;
    const bool any = current.pages > 0;
    documents.append(current);
    current = Document{};
    return {any ? PrintResult::Outcome::Printed : PrintResult::Outcome::Nothing, {}, {}};
}

QList<RecordingSurface::Text> RecordingSurface::allTexts() const
{
    QList<Text> out;
    for (const auto& d : documents)
        out += d.texts;
    return out;
}

} // namespace kelumbar::printing
