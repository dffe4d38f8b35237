/*
 * Stores laid-out report pages and hands them out by index, either from memory or rebuilt from a
 * temporary file. A document is a list of shared parts; a request for a page finds the part that
 * holds it and asks that part to build the page. Spooled parts keep offsets into the file, and
 * reading a record back turns its numbers into names, images and pictures through tables that live
 * in the same spool object. The file therefore means nothing without that object, and the field
 * order used for writing and reading must match exactly.
 */
#include "platform/report/PagedDocument.h"

#include "platform/report/Report.h"

#include "PageSpool.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace velmora::report {

namespace {

// Pages already complete in memory. The index is not checked here: PagedDocument::locate() has
// done so before the call, and page() returns a copy.
class MemoryPages : public PagedDocument::Part {
public:
    explicit MemoryPages(std::vector<Page> pages) : pages_(std::move(pages)) {}
    int pageCount() const override { return int(pages_.size()); }
    Page page(int index) const override { return pages_[std::size_t(index)]; }
    QSizeF pageSizeMm(int index) const override { return pages_[std::size_t(index)].sizeMm; }

private:
    std::vector<Page> pages_;
};

// Builds the error without throwing it, so each caller writes its own throw.
ReportError spoolError(const QString& what)
{
    return ReportError(
        QStringLiteral("Não foi possível guardar as páginas do relatório em um arquivo temporário: %1").arg(what),
        ErrorCategory::Output);
}

}  // namespace

// ---- the spool ----------------------------------------------------------------------

PageSpool::PageSpool() : file_(QDir(QDir::tempPath()).filePath(QStringLiteral("velmora-paginas-XXXXXX")))
{
    // Opening is what creates the file and fills in the XXXXXX of its name, so an unwritable temp
    // folder shows up here, before any layout work is spooled.
    if (!file_.open())
        throw spoolError(file_.errorString());
}

// Returns the same number for equal names: "a", "b", "a" give 0, 1, 0. names_ and nameIndex_ must
// grow together, and numbers already written to the file rely on names_ never being reordered.
// Runs under the lock write() holds, so it must not take the mutex itself.
int PageSpool::nameIndex(const QString& name)
{
    const auto it = nameIndex_.constFind(name);
    if (it != nameIndex_.constEnd())
        return *it;
    names_.push_back(name);
    nameIndex_.insert(name, qint32(names_.size() - 1));
    return int(names_.size()) - 1;
}

int PageSpool::imageIndex(const QImage& image)
{
    // -1 stands for no image; read() then leaves the primitive's image at its default.
    if (image.isNull())
        return -1;
    // Searches from the newest, comparing cache keys rather than pixels: copies sharing the same
    // data match, while equal images loaded separately are stored separately.
    for (std::size_t i = images_.size(); i-- > 0;)
        if (images_[i].cacheKey() == image.cacheKey())
            return int(i);
    images_.push_back(image);
    return int(images_.size()) - 1;
}

int PageSpool::pictureIndex(const std::shared_ptr<const QPicture>& picture)
{
    if (!picture)
        return -1;
    pictures_.push_back(picture);
    return int(pictures_.size()) - 1;
}

namespace {

// The spool's own record of a primitive: plain bytes in this machine's order, written
// and read back by this process only.
template <class T>
void put(QByteArray& out, const T& value)
{
    // Copies the raw bytes with no type tag, so T must be trivially copyable and the matching
    // get() must name a type of the same size.
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

void putText(QByteArray& out, const QString& text)
{
    // The length counts UTF-16 units, not bytes: "ab" is stored as 2 and takes 4 + 4 bytes.
    put(out, qint32(text.size()));
    out.append(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

void putColor(QByteArray& out, const QColor& color)
{
    // Validity has its own byte because an invalid colour, meaning none set, could not be told
    // from a real one by its channels alone.
    put(out, quint8(color.isValid()));
    put(out, quint64(color.rgba64()));
}

// Walks one record from front to back, checking the bytes left before each copy, so a short record
// throws instead of reading past the buffer.
class Reader {
public:
    Reader(const char* at, const char* end) : at_(at), end_(end) {}
    template <class T>
    T get()
    {
        T value{};
        need(sizeof value);
        // Fields are packed without padding, so at_ may be unaligned for T; memcpy copes with that
        // where a cast pointer would not.
        std::memcpy(&value, at_, sizeof value);
        at_ += sizeof value;
        return value;
    }
    QString text()
    {
        const auto size = get<qint32>();
        need(std::size_t(std::max(0, size)) * sizeof(char16_t));
        QString out(reinterpret_cast<const QChar*>(at_), size);
        at_ += std::size_t(size) * sizeof(char16_t);
        return out;
    }
    QColor color()
    {
        const bool valid = get<quint8>() != 0;
        const QRgba64 rgba = QRgba64::fromRgba64(get<quint64>());
        return valid ? QColor::fromRgba64(rgba) : QColor();
    }

private:
    void need(std::size_t bytes) const
    {
        if (std::size_t(end_ - at_) < bytes)
            throw spoolError(QStringLiteral("leitura incompleta"));
    }
    const char* at_;
    const char* end_;
};

}  // namespace

// A record is a 4-byte size, then the primitive count, then the fields of each primitive. An empty
// list still gets a valid record: as the first write it returns 0 and leaves end_ at 8.
qint64 PageSpool::write(const std::vector<Primitive>& prims)
{
    QMutexLocker lock(&mutex_);
    buffer_.clear();
    put(buffer_, quint32(prims.size()));
    for (const Primitive& p : prims) {
        put(buffer_, quint8(p.kind));
        put(buffer_, p.rect.x());
        put(buffer_, p.rect.y());
        put(buffer_, p.rect.width());
        put(buffer_, p.rect.height());
        putText(buffer_, p.text);
        put(buffer_, qint32(nameIndex(p.font.family)));
        put(buffer_, p.font.sizePt);
        // One bit per flag, unpacked with the same masks in read(): bold with word wrap gives 1 +
        // 8 = 9.
        put(buffer_,
            quint8(p.font.bold | p.font.italic << 1 | p.font.underline << 2 | p.wordWrap << 3 | p.border << 4));
        put(buffer_, quint32(p.alignment));
        putColor(buffer_, p.color);
        put(buffer_, p.penWidthPt);
        putColor(buffer_, p.penColor);
        putColor(buffer_, p.fill);
        put(buffer_, qint32(imageIndex(p.image)));
        put(buffer_, qint32(pictureIndex(p.picture)));
        put(buffer_, qint32(nameIndex(p.element)));
        put(buffer_, qint32(nameIndex(p.band)));
        put(buffer_, qint32(p.row));
    }
    // read() moves the same file position, so a write that follows one must go back to the end or
    // it would overwrite earlier records.
    if (file_.pos() != end_ && !file_.seek(end_))
        throw spoolError(file_.errorString());
    const qint64 at = end_;
    const quint32 size = quint32(buffer_.size());
    if (file_.write(reinterpret_cast<const char*>(&size), sizeof size) != qint64(sizeof size)
        || file_.write(buffer_) != buffer_.size())
        throw spoolError(file_.errorString());
    // Moves only after both writes succeed, so after a failure the next write starts again at the
    // old end.
    end_ = at + qint64(sizeof size) + buffer_.size();
    return at;
}

void PageSpool::finish()
{
    QMutexLocker lock(&mutex_);
    // QFile buffers what it is given, so a full disk may only show when the buffer is flushed. The
    // file stays open for read().
    if (!file_.flush())
        throw spoolError(file_.errorString());
}

// Appends to `out` and keeps what is there. The lock covers the file position and buffer_, both
// shared with write(). The same record can be read many times with a different `dy`.
void PageSpool::read(qint64 offset, double dy, std::vector<Primitive>& out)
{
    QMutexLocker lock(&mutex_);
    quint32 size = 0;
    if (!file_.seek(offset) || file_.read(reinterpret_cast<char*>(&size), sizeof size) != qint64(sizeof size))
        throw spoolError(file_.errorString());
    buffer_.resize(qsizetype(size));
    if (file_.read(buffer_.data(), size) != qint64(size))
        throw spoolError(file_.errorString());
    auto name = [this](qint32 i) {
        return i >= 0 && std::size_t(i) < names_.size() ? names_[std::size_t(i)] : QString();
    };
    Reader in(buffer_.constData(), buffer_.constData() + buffer_.size());
    const auto count = in.get<quint32>();
    out.reserve(out.size() + count);
    for (quint32 i = 0; i < count; ++i) {
        Primitive p;
        p.kind = Primitive::Kind(in.get<quint8>());
        const double x = in.get<double>(), y = in.get<double>(), w = in.get<double>(), h = in.get<double>();
        // Only the top edge moves: a stored y of 10 with dy 35 lands at 45, with x and size
        // unchanged.
        p.rect = QRectF(x, y + dy, w, h);
        p.text = in.text();
        p.font.family = name(in.get<qint32>());
        p.font.sizePt = in.get<double>();
        const auto flags = in.get<quint8>();
        p.font.bold = flags & 1;
        p.font.italic = flags & 2;
        p.font.underline = flags & 4;
        p.wordWrap = flags & 8;
        p.border = flags & 16;
        p.alignment = Qt::Alignment(int(in.get<quint32>()));
        p.color = in.color();
        p.penWidthPt = in.get<double>();
        p.penColor = in.color();
        p.fill = in.color();
        const auto image = in.get<qint32>();
        if (image >= 0 && std::size_t(image) < images_.size())
            p.image = images_[std::size_t(image)];
        const auto picture = in.get<qint32>();
        if (picture >= 0 && std::size_t(picture) < pictures_.size())
            p.picture = pictures_[std::size_t(picture)];
        p.element = name(in.get<qint32>());
        p.band = name(in.get<qint32>());
        p.row = in.get<qint32>();
        out.push_back(std::move(p));
    }
}

// Builds the page anew on each call, in the order header, no-data message, body, footer. Header
// and footer are read with no shift, so their stored positions already count from the top of the
// sheet; a negative offset means the page has none.
Page SpooledPages::page(int index) const
{
    const PageEntry& e = pages_[std::size_t(index)];
    Page page;
    page.number = e.number;
    page.sizeMm = sizeMm_;
    if (e.header >= 0)
        spool_->read(e.header, 0, page.items);
    page.items.insert(page.items.end(), noData_.begin(), noData_.end());
    // endItem is one past the last: 4 and 7 take items 4, 5 and 6, and equal values give an empty
    // body.
    for (std::size_t i = e.firstItem; i < e.endItem; ++i)
        spool_->read(items_[i].offset, items_[i].y, page.items);
    if (e.footer >= 0)
        spool_->read(e.footer, 0, page.items);
    return page;
}

// ---- the document -------------------------------------------------------------------

PagedDocument::PagedDocument(std::shared_ptr<const Part> part, bool noData) : noData_(noData)
{
    // A null part gives a document with no pages, which append() can fill later.
    if (part)
        parts_.push_back(std::move(part));
}

PagedDocument PagedDocument::fromDocument(Document doc)
{
    const bool noData = doc.noData;
    return PagedDocument(std::make_shared<MemoryPages>(std::move(doc.pages)), noData);
}

int PagedDocument::pageCount() const
{
    int n = 0;
    for (const auto& part : parts_)
        n += part->pageCount();
    return n;
}

// Turns a document-wide index into a part and an index within it. With parts of 3 and 2 pages,
// index 4 becomes page 1 of the second part; index 5 throws, naming page 6. The pointer is owned
// by parts_, so it must not outlive the document's hold on that part.
std::pair<const PagedDocument::Part*, int> PagedDocument::locate(int index) const
{
    int local = index;
    if (local >= 0)
        for (const auto& part : parts_) {
            if (local < part->pageCount())
                return {part.get(), local};
            local -= part->pageCount();
        }
    throw ReportError(QStringLiteral("A página %1 não existe no relatório.").arg(index + 1));
}

Page PagedDocument::page(int index) const
{
    const auto [part, local] = locate(index);
    return part->page(local);
}

QSizeF PagedDocument::pageSizeMm(int index) const
{
    const auto [part, local] = locate(index);
    return part->pageSizeMm(local);
}

void PagedDocument::append(const PagedDocument& other)
{
    // The no-data flag is taken over only while this document has no parts; after that the first
    // one's flag stands.
    if (parts_.empty())
        noData_ = other.noData_;
    // Shares the parts instead of copying pages, so a spool stays alive as long as some document
    // still uses it.
    parts_.insert(parts_.end(), other.parts_.begin(), other.parts_.end());
}

void PagedDocument::append(Page page)
{
    std::vector<Page> one;
    one.push_back(std::move(page));
    parts_.push_back(std::make_shared<MemoryPages>(std::move(one)));
}

// Loads every page into memory at once, giving up what the spool saves on a long report.
Document PagedDocument::toDocument() const
{
    Document doc;
    doc.noData = noData_;
    const int n = pageCount();
    doc.pages.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i)
        doc.pages.push_back(page(i));
    return doc;
}

}  // namespace velmora::report
