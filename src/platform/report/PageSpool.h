#pragma once
// Where a layout run puts the primitives of its bands while the page breaks are decided:
// a private temporary file (owner-only, removed with the spool). Images and pictures stay
// in memory once each, since the same logo or picture repeats on every page.

#include "platform/report/Document.h"
#include "platform/report/PagedDocument.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QTemporaryFile>

#include <memory>
#include <vector>

namespace velmora::report {

class PageSpool {
public:
    PageSpool();

    // Appends the primitives; returns where they start.
    qint64 write(const std::vector<Primitive>& prims);
    // Reads back what write() put at `offset`, each moved down by `dy` mm, onto `out`.
    void read(qint64 offset, double dy, std::vector<Primitive>& out);
    // Ends the writing (throws ReportError when the file could not take it all).
    void finish();

private:
    int nameIndex(const QString& name);
    int imageIndex(const QImage& image);
    int pictureIndex(const std::shared_ptr<const QPicture>& picture);

    QTemporaryFile file_;
    QByteArray buffer_;  // one record, written or read at once
    qint64 end_ = 0;     // where the next write goes
    // Element, band and font names repeat on every row: kept once, written as numbers.
    QHash<QString, qint32> nameIndex_;
    std::vector<QString> names_;
    std::vector<QImage> images_;
    std::vector<std::shared_ptr<const QPicture>> pictures_;
    QMutex mutex_;  // the preview reads pages on the screen's thread after a worker wrote them
};

// The pages of one run: for each page its header, the body items (each with its place)
// and its footer, all in the spool.
class SpooledPages : public PagedDocument::Part {
public:
    struct Item {
        qint64 offset = 0;
        double y = 0;  // mm from the top of the sheet
    };
    struct PageEntry {
        qint64 header = -1;
        qint64 footer = -1;
        std::size_t firstItem = 0;
        std::size_t endItem = 0;
        int number = 0;
    };

    SpooledPages(std::shared_ptr<PageSpool> spool, QSizeF sizeMm, std::vector<Item> items, std::vector<PageEntry> pages,
                 std::vector<Primitive> noDataMessage)
        : spool_(std::move(spool)), sizeMm_(sizeMm), items_(std::move(items)), pages_(std::move(pages)),
          noData_(std::move(noDataMessage))
    {}

    int pageCount() const override { return int(pages_.size()); }
    QSizeF pageSizeMm(int) const override { return sizeMm_; }
    Page page(int index) const override;

private:
    std::shared_ptr<PageSpool> spool_;
    QSizeF sizeMm_;
    std::vector<Item> items_;
    std::vector<PageEntry> pages_;
    std::vector<Primitive> noData_;
};

}  // namespace velmora::report
