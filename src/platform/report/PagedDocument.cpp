#include "platform/report/PagedDocument.h"

#include "platform/report/Report.h"

#include "PageSpool.h"

#include <QDir>

namespace velmora::report {

namespace {

class MemoryPages : public PagedDocument::Part {
public:
    explicit MemoryPages(std::vector<Page> pages) : pages_(std::move(pages)) {}
    int pageCount() const override { return int(pages_.size()); }
    Page page(int index) const override { return pages_[std::size_t(index)]; }
    QSizeF pageSizeMm(int index) const override { return pages_[std::size_t(index)].sizeMm; }

private:
    std::vector<Page> pages_;
};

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
    if (!file_.open())
        throw spoolError(file_.errorString());
    stream_.setDevice(&file_);
    stream_.setVersion(QDataStream::Qt_6_0);
}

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
    if (image.isNull())
        return -1;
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

qint64 PageSpool::write(const std::vector<Primitive>& prims)
{
    QMutexLocker lock(&mutex_);
    if (file_.pos() != end_ && !file_.seek(end_))
        throw spoolError(file_.errorString());
    const qint64 at = end_;
    stream_ << quint32(prims.size());
    for (const Primitive& p : prims) {
        stream_ << quint8(p.kind) << p.rect << p.text << qint32(nameIndex(p.font.family)) << p.font.sizePt
                << p.font.bold << p.font.italic << p.font.underline << quint32(p.alignment) << p.wordWrap << p.color
                << p.penWidthPt << p.penColor << p.fill << p.border << qint32(imageIndex(p.image))
                << qint32(pictureIndex(p.picture)) << qint32(nameIndex(p.element)) << qint32(nameIndex(p.band))
                << qint32(p.row);
    }
    if (stream_.status() != QDataStream::Ok)
        throw spoolError(file_.errorString());
    end_ = file_.pos();
    return at;
}

void PageSpool::finish()
{
    QMutexLocker lock(&mutex_);
    if (!file_.flush() || stream_.status() != QDataStream::Ok)
        throw spoolError(file_.errorString());
}

void PageSpool::read(qint64 offset, double dy, std::vector<Primitive>& out)
{
    auto name = [this](qint32 i) {
        return i >= 0 && std::size_t(i) < names_.size() ? names_[std::size_t(i)] : QString();
    };
    QMutexLocker lock(&mutex_);
    if (!file_.seek(offset))
        throw spoolError(file_.errorString());
    quint32 count = 0;
    stream_ >> count;
    out.reserve(out.size() + count);
    for (quint32 i = 0; i < count && stream_.status() == QDataStream::Ok; ++i) {
        Primitive p;
        quint8 kind = 0;
        quint32 alignment = 0;
        qint32 family = 0, image = -1, picture = -1, element = 0, band = 0, row = -1;
        stream_ >> kind >> p.rect >> p.text >> family >> p.font.sizePt >> p.font.bold >> p.font.italic
            >> p.font.underline >> alignment >> p.wordWrap >> p.color >> p.penWidthPt >> p.penColor >> p.fill
            >> p.border >> image >> picture >> element >> band >> row;
        p.font.family = name(family);
        p.element = name(element);
        p.band = name(band);
        p.kind = Primitive::Kind(kind);
        p.alignment = Qt::Alignment(int(alignment));
        if (image >= 0 && std::size_t(image) < images_.size())
            p.image = images_[std::size_t(image)];
        if (picture >= 0 && std::size_t(picture) < pictures_.size())
            p.picture = pictures_[std::size_t(picture)];
        p.row = row;
        p.rect.translate(0, dy);
        out.push_back(std::move(p));
    }
    if (stream_.status() != QDataStream::Ok)
        throw spoolError(QStringLiteral("leitura incompleta"));
}

Page SpooledPages::page(int index) const
{
    const PageEntry& e = pages_[std::size_t(index)];
    Page page;
    page.number = e.number;
    page.sizeMm = sizeMm_;
    if (e.header >= 0)
        spool_->read(e.header, 0, page.items);
    page.items.insert(page.items.end(), noData_.begin(), noData_.end());
    for (std::size_t i = e.firstItem; i < e.endItem; ++i)
        spool_->read(items_[i].offset, items_[i].y, page.items);
    if (e.footer >= 0)
        spool_->read(e.footer, 0, page.items);
    return page;
}

// ---- the document -------------------------------------------------------------------

PagedDocument::PagedDocument(std::shared_ptr<const Part> part, bool noData) : noData_(noData)
{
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
    if (parts_.empty())
        noData_ = other.noData_;
    parts_.insert(parts_.end(), other.parts_.begin(), other.parts_.end());
}

void PagedDocument::append(Page page)
{
    std::vector<Page> one;
    one.push_back(std::move(page));
    parts_.push_back(std::make_shared<MemoryPages>(std::move(one)));
}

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
