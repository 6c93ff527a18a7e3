#pragma once

#include "surface.h"

#include <QList>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace kelumbar::printing {

// A surface that keeps every text and line with its page, position and font, for tests.
// It measures a text as 12 twips per point of the font size for each character (UTF-16 code
// unit) of it, whatever the character: 120 twips at 10 points, 96 at 8; "…" is one character.
class RecordingSurface : public Surface
{
public:
    struct Text
    {
        int page;
        float x, y;
        QString font;
        float size;
        bool bold;
        int orientation;
        QStringList texts;
        QString joined() const { return texts.join(QString()); }
    };
    struct Stroke
    {
        int page;
        float x, y, dx, dy;
        int orientation;
    };
    struct Box
    {
        int page;
        float x, y, width, height;
    };
    struct Document
    {
        QList<Text> texts;
        QList<Stroke> lines;
        QList<Box> boxes; // filled rectangles
        int pages = 0; // sheets that came out
        QList<int> orientations; // per sheet
        QList<PaperSize> papers; // per sheet
    };

    // Printable heights in twips for portrait and landscape (A4 less small margins).
    explicit RecordingSurface(float portraitHeight = 16000, float landscapeHeight = 11200);

    void Orientation(int code) override;
    void Paper(PaperSize size) override;
    void ScaleLeft(float value) override { scaleLeft = value; }
    void ScaleTop(float value) override { scaleTop = value; }
    void FontName(const QString& name) override { m_font = name; }
    void FontSize(float points) override { m_size = points; }
    void FontBold(bool bold) override { m_bold = bold; }
    void CurrentX(float x) override { m_x = x; }
    void CurrentY(float y) override { m_y = y; }
    void Print(const QString& a, const QString& b = {}, const QString& c = {}) override;
    float ScaleHeight() override;
    float ScaleWidth() override;
    float TextWidth(const QString& text) override;
    void Line(float x, float y, float dx, float dy) override;
    void Fill(float x, float y, float width, float height) override;
    void NewPage() override;
    PrintResult EndDoc() override;

    // Finished documents, in order, and the one still open.
    QList<Document> documents;
    Document current;
    float scaleLeft = -1, scaleTop = -1;
    // Printable widths in twips for portrait and landscape (A4 less small margins).
    float portraitWidth = 11200, landscapeWidth = 16000;
    // The printable area of A5 portrait (less the same small margins); landscape turns it.
    float a5Width = 7700, a5Height = 11100;
    int heightReads = 0;

    // Every text of every finished document.
    QList<Text> allTexts() const;

    // A surface for one print job that records into this one, for a printer factory to
    // hand out: the job is the window's to destroy, the record stays here. `what` names
    // the job as the factory was asked for it.
    std::unique_ptr<Surface> job(const QString& what = {});
    // The names of the jobs handed out, in order.
    QStringList jobs;
    // Run at every Print, before it is recorded (to look at the program's state while it prints).
    std::function<void()> onPrint;
    // What EndDoc says instead of its own outcome (to make a print fail); the pages are kept.
    std::optional<PrintResult> endDocResult;

private:
    void touch();

    float m_portrait, m_landscape;
    int m_pending = 1;   // orientation for the next page
    int m_pageOrientation = 1;
    PaperSize m_pendingPaper = PaperSize::A4; // the printer's own paper until asked
    PaperSize m_pagePaper = PaperSize::A4;
    bool m_pageOpen = false;
    QString m_font;
    float m_size = 0;
    bool m_bold = false;
    float m_x = 0, m_y = 0;
};

} // namespace kelumbar::printing
