#include "table.h"

#include "store/engine/files.h"
#include "store/figures/numbers.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryFile>
#include <algorithm>
#include <memory>
#include <vector>
#include <xlsxwriter.h>

using namespace Qt::StringLiterals;

namespace kelumbar::exporting {

namespace {

void field(QByteArray& out, const QString& text)
{
    static const QString special = u",\"\r\n"_s;
    const bool quoted =
        std::any_of(text.begin(), text.end(), [](QChar c) { return special.contains(c); });
    if (!quoted) {
        out += text.toUtf8();
        return;
    }
    out += '"';
    out += QString(text).replace(u'"', u"\"\""_s).toUtf8();
    out += '"';
}

void line(QByteArray& out, const QStringList& fields)
{
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i)
            out += ',';
        field(out, fields[i]);
    }
    out += "\r\n";
}

// Why a file could not be written there, for the clerk to act on.
QString reason(const QString& path, const QSaveFile& file)
{
    const QFileInfo target(path);
    const QString folder = QDir::toNativeSeparators(target.absolutePath());
    if (!QFileInfo(target.absolutePath()).isDir())
        return u"Folder \"%1\" tidak wujud."_s.arg(folder);
    if (target.isDir())
        return u"\"%1\" ialah sebuah folder."_s.arg(
            QDir::toNativeSeparators(target.absoluteFilePath()));
    if (!QFileInfo(target.absolutePath()).isWritable())
        return u"Folder \"%1\" tidak membenarkan fail ditulis di dalamnya."_s.arg(folder);
    switch (file.error()) {
    case QFileDevice::WriteError:
    case QFileDevice::ResourceError:
        return store::files::incompleteWrite(path);
    case QFileDevice::RenameError:
        return u"Fail yang sedia ada tidak dapat diganti."_s;
    case QFileDevice::PermissionsError:
        return u"Tiada kebenaran untuk menulis fail ini."_s;
    default:
        return u"Fail tidak dapat ditulis."_s;
    }
}

} // namespace

QByteArray csv(const Table& table)
{
    QByteArray out = "\xEF\xBB\xBF";
    line(out, table.headings);
    for (const Row& row : table.rows) {
        QStringList texts;
        for (const Cell& c : row)
            texts << (c.amount ? c.text : inert(c.text));
        line(out, texts);
    }
    return out;
}

QString inert(const QString& text)
{
    // What a spreadsheet would take as the start of a formula: the apostrophe makes it text.
    static const QString starts = u"=+-@\t\r"_s;
    return !text.isEmpty() && starts.contains(text.front()) ? u'\'' + text : text;
}

namespace {

// One file to write: its bytes, and the table that names it in messages.
struct Output
{
    QString path;
    QByteArray bytes;
    QString title;
};

QString failure(const Output& out, const QSaveFile& file)
{
    return u"%1 tidak dapat disimpan ke \"%2\". %3"_s.arg(
        out.title.isEmpty() ? u"Jadual"_s : out.title, QDir::toNativeSeparators(out.path),
        reason(out.path, file));
}

// Every file written into a temporary file beside it first, mode 0600; all of them renamed into
// place once each is whole. A file put in place before a later one failed is taken away again.
bool writeAll(const QList<Output>& outs, QString* error)
{
    std::vector<std::unique_ptr<QSaveFile>> files;
    for (const Output& out : outs) {
        auto file = std::make_unique<QSaveFile>(out.path);
        // Its owner's alone before anything is written into it: the names and amounts of the
        // stall holders, as the database holds them.
        if (QFileInfo(out.path).isDir() || !file->open(QIODevice::WriteOnly) ||
            !file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file->write(out.bytes) != out.bytes.size()) {
            if (error)
                *error = failure(out, *file);
            return false; // a temporary file not committed is removed with its QSaveFile
        }
        files.push_back(std::move(file));
    }
    for (size_t i = 0; i < files.size(); ++i) {
        if (files[i]->commit())
            continue;
        if (error)
            *error = failure(outs[qsizetype(i)], *files[i]);
        for (size_t j = 0; j < i; ++j)
            QFile::remove(outs[qsizetype(j)].path);
        return false;
    }
    return true;
}

// A sheet name Excel takes: no []:*?/\, at most 31 characters, none used before.
QString sheetName(const Table& t, qsizetype index, const QStringList& taken)
{
    static const QRegularExpression refused(u"[\\[\\]:*?/\\\\]"_s);
    QString name = QString(t.sheet).replace(refused, u"-"_s).trimmed().left(31);
    if (name.isEmpty() || taken.contains(name, Qt::CaseInsensitive))
        name = u"Helaian %1"_s.arg(index + 1);
    return name;
}

// The widest a column of a workbook is made, in characters.
constexpr qsizetype kWidest = 60;

// The width of a text in a column, in characters: its longest line.
qsizetype shownWidth(const Cell& cell)
{
    QString shown = cell.text;
    if (cell.amount)
        if (const auto v = numbers::readDouble(cell.text))
            shown = numbers::money(*v);
    qsizetype widest = 0;
    for (const QStringView line : QStringView(shown).split(u'\n'))
        widest = std::max(widest, line.size());
    return widest;
}

class Workbook
{
public:
    explicit Workbook(const QString& file) : m_wb(workbook_new(QFile::encodeName(file).constData()))
    {
        if (!m_wb)
            return;
        m_bold = workbook_add_format(m_wb);
        format_set_bold(m_bold);
        m_money = workbook_add_format(m_wb);
        format_set_num_format(m_money, "#,##0.00");
    }
    ~Workbook()
    {
        if (m_wb)
            workbook_close(m_wb); // only when close() was not reached
    }

    bool sheet(const Table& t, const QString& name)
    {
        lxw_worksheet* ws =
            m_wb ? workbook_add_worksheet(m_wb, name.toUtf8().constData()) : nullptr;
        if (!ws)
            return keep(LXW_ERROR_MEMORY_MALLOC_FAILED);
        keep(worksheet_write_string(ws, 0, 0, t.title.toUtf8().constData(), m_bold));
        std::vector<qsizetype> widths(size_t(t.headings.size()), 0);
        for (qsizetype c = 0; c < t.headings.size(); ++c) {
            keep(worksheet_write_string(ws, 1, lxw_col_t(c), t.headings[c].toUtf8().constData(),
                                        m_bold));
            widths[size_t(c)] = shownWidth(Cell::of(t.headings[c]));
        }
        for (qsizetype r = 0; r < t.rows.size(); ++r) {
            const Row& row = t.rows[r];
            if (widths.size() < size_t(row.size()))
                widths.resize(size_t(row.size()), 0);
            for (qsizetype c = 0; c < row.size(); ++c) {
                cell(ws, lxw_row_t(r + 2), lxw_col_t(c), row[c]);
                widths[size_t(c)] = std::max(widths[size_t(c)], shownWidth(row[c]));
            }
        }
        // As wide as its longest text, but never more than kWidest: one very long name does not
        // push the other columns off the screen (its cell keeps the whole text).
        for (size_t c = 0; c < widths.size(); ++c)
            keep(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c),
                                      double(std::min<qsizetype>(widths[c] + 2, kWidest)),
                                      nullptr));
        return m_error == LXW_NO_ERROR;
    }

    // Writes the file; false (the reason in Malay) when it could not be made.
    bool close(QString* error)
    {
        if (m_wb)
            keep(workbook_close(m_wb));
        m_wb = nullptr;
        if (m_error != LXW_NO_ERROR && error)
            *error = u"Buku kerja tidak dapat dibuat: %1."_s.arg(
                QString::fromUtf8(lxw_strerror(m_error)));
        return m_error == LXW_NO_ERROR;
    }

private:
    void cell(lxw_worksheet* ws, lxw_row_t r, lxw_col_t c, const Cell& cell)
    {
        if (cell.text.isEmpty())
            return;
        if (cell.amount)
            if (const auto v = numbers::readDouble(cell.text))
                return (void)keep(worksheet_write_number(ws, r, c, *v, m_money));
        keep(worksheet_write_string(ws, r, c, cell.text.toUtf8().constData(), nullptr));
    }
    bool keep(lxw_error e)
    {
        if (m_error == LXW_NO_ERROR)
            m_error = e;
        return e == LXW_NO_ERROR;
    }

    lxw_workbook* m_wb;
    lxw_format* m_bold = nullptr;
    lxw_format* m_money = nullptr;
    lxw_error m_error = LXW_NO_ERROR;
};

bool isSuffix(const QString& path, const QString& suffix)
{
    return QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) == 0;
}

} // namespace

bool writeCsv(const Table& table, const QString& path, QString* error)
{
    return writeAll({{path, csv(table), table.title}}, error);
}

QByteArray xlsx(const QList<Table>& sheets, QString* error)
{
    // The library writes a file: a temporary one of the owner's alone, read back.
    QTemporaryFile file(QDir::temp().filePath(u"kelumbar-XXXXXX.xlsx"_s));
    if (!file.open()) {
        if (error)
            *error = u"Buku kerja tidak dapat dibuat: fail sementara tidak dapat ditulis."_s;
        return {};
    }
    file.close();
    Workbook book(file.fileName());
    QStringList names;
    for (qsizetype i = 0; i < sheets.size(); ++i) {
        names << sheetName(sheets[i], i, names);
        if (!book.sheet(sheets[i], names.last()))
            break;
    }
    if (!book.close(error) || !file.open())
        return {};
    return file.readAll();
}

bool writeXlsx(const QList<Table>& sheets, const QString& path, QString* error)
{
    const QString title = sheets.isEmpty() ? QString() : sheets.first().title;
    QString why;
    const QByteArray bytes = xlsx(sheets, &why);
    if (bytes.isEmpty()) {
        if (error)
            *error = u"%1 tidak dapat disimpan ke \"%2\". %3"_s.arg(
                title.isEmpty() ? u"Jadual"_s : title, QDir::toNativeSeparators(path), why);
        return false;
    }
    return writeAll({{path, bytes, title}}, error);
}

QStringList csvFiles(const QList<Table>& tables, const QString& path)
{
    QStringList files;
    const QFileInfo first(path);
    for (qsizetype i = 0; i < tables.size(); ++i)
        files << (i == 0 ? path
                         : first.dir().filePath(u"%1-%2.csv"_s.arg(first.completeBaseName(),
                                                                   sheetName(tables[i], i, {}))));
    return files;
}

bool writeTables(const QList<Table>& tables, const QString& path, QStringList* written,
                 QString* error)
{
    if (written)
        written->clear();
    bool ok = false;
    if (isSuffix(path, u"xlsx"_s)) {
        ok = writeXlsx(tables, path, error);
        if (ok && written)
            *written = {path};
    } else if (isSuffix(path, u"csv"_s)) {
        const QStringList files = csvFiles(tables, path);
        QList<Output> outs;
        for (qsizetype i = 0; i < tables.size(); ++i)
            outs << Output{files[i], csv(tables[i]), tables[i].title};
        ok = writeAll(outs, error);
        if (ok && written)
            *written = files;
    } else if (error) {
        *error = u"Fail \"%1\" bukan fail .xlsx atau .csv."_s.arg(QDir::toNativeSeparators(path));
    }
    return ok;
}

} // namespace kelumbar::exporting
