// PDF output through QPdfWriter (fonts embedded as subsets). This Qt version cannot set
// the document's author, so the author is added afterwards as a standard incremental
// update: a new information dictionary and a cross-reference section appended after
// what Qt wrote, which stays byte for byte as it was.

#include "platform/report/Report.h"

#include <QBuffer>
#include <QDateTime>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>

#include <functional>

namespace velmora::report {

namespace {

// Dots per inch, which paintPage sees as the logical DPI. Its one-pixel minimum pen is therefore
// 72 / 1200 = 0.06 pt here.
constexpr int kResolution = 1200;

// "Aé" becomes <FEFF004100E9>, and an empty text becomes <FEFF>. The loop goes over UTF-16 units,
// so a character outside the basic plane comes out as its surrogate pair, as UTF-16BE requires.
QByteArray pdfTextString(const QString& text)
{
    // UTF-16BE with a byte-order mark, written in hex: safe for any character.
    QByteArray out("<FEFF");
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    out += '>';
    return out;
}

// Qt embeds this packet as given and does not bring it in line with setTitle or setCreator, so it
// must be built from the same options as the information dictionary.
QByteArray xmpMetadata(const PdfOptions& o)
{
    // Escapes &, <, > and double quotes but not apostrophes. That suits element content; the
    // attributes here are delimited by apostrophes, so a value must not be put into one this way.
    auto esc = [](const QString& s) { return s.toHtmlEscaped().toUtf8(); };
    QByteArray x;
    x += "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
         "<x:xmpmeta xmlns:x='adobe:ns:meta/'>\n"
         "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
         "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'"
         " xmlns:xmp='http://ns.adobe.com/xap/1.0/' xmlns:pdf='http://ns.adobe.com/pdf/1.3/'>\n";
    x += "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>" + esc(o.title) + "</rdf:li></rdf:Alt></dc:title>\n";
    if (!o.author.isEmpty())
        x += "<dc:creator><rdf:Seq><rdf:li>" + esc(o.author) + "</rdf:li></rdf:Seq></dc:creator>\n";
    x += "<xmp:CreatorTool>" + esc(o.creator) + "</xmp:CreatorTool>\n";
    x += "</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end='w'?>";
    return x;
}

// Passes everything on to the real output and keeps the last bytes, where the trailer is.
class TailKeeper : public QIODevice {
public:
    // The target is held by reference: it must be open for writing already and must outlive this
    // object.
    explicit TailKeeper(QIODevice& target) : target_(target) { open(QIODevice::WriteOnly); }
    qint64 written() const { return written_; }
    const QByteArray& tail() const { return tail_; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    // Returns the target's own result, so the caller sees a short or failed write. Just the bytes
    // the target accepted are counted, because written_ later serves as the file offset at which
    // the update starts.
    qint64 writeData(const char* data, qint64 len) override
    {
        const qint64 n = target_.write(data, len);
        if (n > 0) {
            written_ += n;
            tail_.append(data, n);
            // Trimming waits until the tail passes 32768 bytes and then cuts it to the last 16384,
            // so the bytes are not shifted on every small write. At least the last 16384 bytes are
            // at hand, or the whole output when it is shorter.
            if (tail_.size() > 2 * kTail)
                tail_.remove(0, tail_.size() - kTail);
        }
        return n;
    }

private:
    static constexpr qsizetype kTail = 16384;
    QIODevice& target_;
    qint64 written_ = 0;
    QByteArray tail_;
};

// The incremental update that gives the document its author: appended after the file.
QByteArray authorUpdate(const QByteArray& tail, qint64 fileSize, const PdfOptions& o)
{
    // The last occurrences are the ones that count, and the trailer has to come before startxref.
    // Output without a plain trailer ends in ReportError, since there would be nothing to link the
    // update to.
    const int startxrefAt = int(tail.lastIndexOf("startxref"));
    const int trailerAt = int(tail.lastIndexOf("trailer"));
    if (startxrefAt < 0 || trailerAt < 0 || trailerAt > startxrefAt)
        throw ReportError(QStringLiteral("O PDF gerado não tem a estrutura esperada."));
    const QString trailer = QString::fromLatin1(tail.mid(trailerAt, startxrefAt - trailerAt));
    const QString end = QString::fromLatin1(tail.mid(startxrefAt));
    const auto size = QRegularExpression(QStringLiteral("/Size\\s+(\\d+)")).match(trailer);
    const auto root = QRegularExpression(QStringLiteral("/Root\\s+(\\d+\\s+\\d+\\s+R)")).match(trailer);
    // The file identifier is optional: when there is none, the new trailer simply goes without it.
    const auto id = QRegularExpression(QStringLiteral("/ID\\s*(\\[[^\\]]*\\])")).match(trailer);
    const auto prev = QRegularExpression(QStringLiteral("startxref\\s+(\\d+)")).match(end);
    if (!size.hasMatch() || !root.hasMatch() || !prev.hasMatch())
        throw ReportError(QStringLiteral("O PDF gerado não tem a estrutura esperada."));

    // /Size is one more than the highest object number in use, so it is itself the next free
    // number. With /Size 42 the new dictionary becomes object 42 and the new trailer says /Size
    // 43.
    const int object = size.captured(1).toInt();
    QByteArray out;
    if (!tail.endsWith('\n'))
        out += '\n';
    // Offsets count from the start of the whole file and include the newline that may just have
    // been added: after 10000 bytes with no final newline, the object starts at 10001. Each offset
    // must be taken immediately before its text is appended.
    const qint64 objectAt = fileSize + out.size();
    // This dictionary replaces the one Qt wrote as a whole, so title, creator, producer and date
    // have to be repeated beside the author. The Z marks the date as UTC.
    out += QByteArray::number(object) + " 0 obj\n<<\n/Title " + pdfTextString(o.title) + "\n/Author "
           + pdfTextString(o.author) + "\n/Creator " + pdfTextString(o.creator) + "\n/Producer "
           + pdfTextString(QStringLiteral("Qt " QT_VERSION_STR)) + "\n/CreationDate (D:"
           + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddHHmmss")).toLatin1() + "Z)\n>>\nendobj\n";
    const qint64 xrefAt = fileSize + out.size();
    // A section with one entry, for the new object. An entry must be exactly 20 bytes long: ten
    // digits of offset, five of generation, the letter n and a two-character line end, which is
    // why a space stands before the newline.
    out += "xref\n" + QByteArray::number(object) + " 1\n" + QByteArray::number(objectAt).rightJustified(10, '0')
           + " 00000 n \n";
    // The catalogue stays the one Qt wrote; /Info now points to the new object.
    out += "trailer\n<<\n/Size " + QByteArray::number(object + 1) + "\n/Root " + root.captured(1).toLatin1()
           + "\n/Info " + QByteArray::number(object) + " 0 R\n";
    if (id.hasMatch())
        out += "/ID " + id.captured(1).toLatin1() + "\n";
    // /Prev holds the offset of Qt's cross-reference table, through which a reader still finds the
    // other objects. Without it the file would seem to contain just the new dictionary.
    out += "/Prev " + prev.captured(1).toLatin1() + "\n>>\nstartxref\n" + QByteArray::number(xrefAt) + "\n%%EOF\n";
    return out;
}

// QPageSize is given in portrait form and the orientation turns it: a 297 x 210 mm page becomes
// 210 x 297 plus Landscape. The margins are zero because paintPage measures from the corner of the
// sheet.
QPageLayout layoutFor(const Page& page)
{
    const QSizeF mm = page.sizeMm;
    const bool landscape = mm.width() > mm.height();
    const QSizeF portrait = landscape ? mm.transposed() : mm;
    return QPageLayout(QPageSize(portrait, QPageSize::Millimeter),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

}  // namespace

namespace {

// Pages come from `pages(paint)`, which calls `paint` for each page in order.
void writePages(QIODevice& out, const PdfOptions& options,
                const std::function<void(const std::function<void(const Page&)>&)>& pages)
{
    TailKeeper keeper(out);
    {
        // This block must close before the tail is read: Qt writes the cross-reference table and
        // trailer when the painter ends.
        QPdfWriter writer(&keeper);
        writer.setResolution(kResolution);
        writer.setTitle(options.title);
        writer.setCreator(options.creator);
        writer.setDocumentXmpMetadata(xmpMetadata(options));
        QPainter painter;
        bool first = true;
        pages([&](const Page& page) {
            // Set before begin() or newPage(), as both open the page with the layout current at
            // that moment. This lets portrait and landscape pages share one file.
            writer.setPageLayout(layoutFor(page));
            // begin() opens the first page itself, so calling newPage() for it as well would leave
            // a blank sheet in front.
            if (first) {
                if (!painter.begin(&writer))
                    throw ReportError(QStringLiteral("Não foi possível iniciar a gravação do PDF."),
                                      ErrorCategory::Output);
                first = false;
            } else {
                writer.newPage();
            }
            paintPage(page, painter);
        });
        // With no pages the painter has not started yet; starting it here still gives a complete
        // PDF, with one blank page.
        if (first && !painter.begin(&writer))
            throw ReportError(QStringLiteral("Não foi possível iniciar a gravação do PDF."), ErrorCategory::Output);
        painter.end();
    }
    // Without an author, Qt's output stays as it is. Otherwise the update goes straight to the
    // output, at the offset the keeper has counted up to.
    if (!options.author.isEmpty()) {
        const QByteArray update = authorUpdate(keeper.tail(), keeper.written(), options);
        if (out.write(update) != update.size())
            throw ReportError(QStringLiteral("Não foi possível gravar o PDF: %1").arg(out.errorString()),
                              ErrorCategory::Output);
    }
}

// QSaveFile writes to a temporary file and puts it in place on commit. When `write` throws, commit
// is not reached and a file already at that path stays as it was.
template <class Write>
void writeFile(const QString& path, Write write)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(path, file.errorString()),
            ErrorCategory::Output);
    write(file);
    // Also fails when an earlier write to the file failed, for instance on a full disk.
    if (!file.commit())
        throw ReportError(
            QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(path, file.errorString()),
            ErrorCategory::Output);
}

}  // namespace

void writePdf(const Document& doc, QIODevice& out, const PdfOptions& options)
{
    writePages(out, options, [&doc](const std::function<void(const Page&)>& paint) {
        for (const Page& page : doc.pages)
            paint(page);
    });
}

void writePdf(const PagedDocument& doc, QIODevice& out, const PdfOptions& options)
{
    writePages(out, options, [&doc](const std::function<void(const Page&)>& paint) {
        // Each page is read back, painted and dropped before the next. A page that cannot be read
        // back throws from here and ends the export.
        for (int p = 0; p < doc.pageCount(); ++p)
            paint(doc.page(p));
    });
}

void writePdf(const PagedDocument& doc, const QString& path, const PdfOptions& options)
{
    writeFile(path, [&](QIODevice& file) { writePdf(doc, file, options); });
}

QByteArray pdfBytes(const PagedDocument& doc, const PdfOptions& options)
{
    QByteArray bytes;
    // An estimate, not a limit: 100 pages reserve 884736 bytes, and a larger PDF still grows the
    // buffer.
    bytes.reserve(qsizetype(doc.pageCount()) * 8192 + 65536);  // growing a buffer by copies is slow
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    writePdf(doc, buffer, options);
    buffer.close();
    return bytes;
}

int writePdf(Report& report, QIODevice& out, const PdfOptions& options)
{
    const PagedDocument doc = report.layoutPaged();
    writePdf(doc, out, options);
    return doc.pageCount();
}

int writePdf(Report& report, const QString& path, const PdfOptions& options)
{
    int pages = 0;
    // The layout runs inside the callback, after the file has been opened, so a path that cannot
    // be written fails before any hook runs.
    writeFile(path, [&](QIODevice& file) { pages = writePdf(report, file, options); });
    return pages;
}

QByteArray pdfBytes(const Document& doc, const PdfOptions& options)
{
    // Goes through the paged form to share its buffer estimate and page loop.
    return pdfBytes(PagedDocument::fromDocument(doc), options);
}

void writePdf(const Document& doc, const QString& path, const PdfOptions& options)
{
    writeFile(path, [&](QIODevice& file) { writePdf(doc, file, options); });
}

}  // namespace velmora::report
