#pragma once
// The pages of a layout run without holding them: a long report's pages wait in a private
// temporary file and each is read back when it is painted, so printing, the preview and
// PDF export keep one page in memory whatever the number of rows. Copies share the pages;
// documents can be joined (several statements in one PDF) and pages made in memory added
// (a chart after a statement).
//
//   PagedDocument doc = report.layoutPaged();     // hooks run once, page N of M known
//   for (int i = 0; i < doc.pageCount(); ++i)
//       paintPage(doc.page(i), painter);

#include "platform/report/Document.h"

#include <memory>
#include <vector>

namespace velmora::report {

class PagedDocument {
public:
    // A run of consecutive pages: spooled to a file, or held in memory.
    class Part {
    public:
        virtual ~Part() = default;
        virtual int pageCount() const = 0;
        virtual Page page(int index) const = 0;  // 0-based
        virtual QSizeF pageSizeMm(int index) const = 0;
    };

    PagedDocument() = default;
    explicit PagedDocument(std::shared_ptr<const Part> part, bool noData = false);
    // Pages already in memory.
    static PagedDocument fromDocument(Document doc);

    int pageCount() const;
    bool noData() const { return noData_; }
    // 0-based. Throws ReportError when a spooled page cannot be read back.
    Page page(int index) const;
    QSizeF pageSizeMm(int index) const;

    // The other document's pages after these (shared, not copied).
    void append(const PagedDocument& other);
    // One more page, kept in memory.
    void append(Page page);

    // Every page at once, for small documents and checks.
    Document toDocument() const;

private:
    std::pair<const Part*, int> locate(int index) const;

    std::vector<std::shared_ptr<const Part>> parts_;
    bool noData_ = false;
};

}  // namespace velmora::report
