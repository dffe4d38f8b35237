#pragma once
// Small tables and templates for the report engine's tests.

#include "platform/dataset/MemTable.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace velmora::report::testing {

inline std::unique_ptr<ds::MemTable> makeTable(const std::vector<ds::FieldDef>& fields,
                                               const std::vector<QVariantList>& rows)
{
    auto table = std::make_unique<ds::MemTable>();
    for (const ds::FieldDef& f : fields)
        table->addField(f);
    table->createDataSet();
    for (const QVariantList& row : rows) {
        table->append();
        for (int i = 0; i < row.size(); ++i)
            table->setValue(i, row[i]);
        table->post();
    }
    table->first();
    return table;
}

inline ds::FieldDef text(const QString& name, int size = 60)
{
    return {name, ds::FieldType::String, size, false};
}

inline ds::FieldDef number(const QString& name)
{
    return {name, ds::FieldType::Double, 0, false};
}

// layout() and the streamed layoutPages() of the same report: the same pages, primitive
// by primitive, and layoutPages hands over each page once with the page count.
inline Document layoutBothWays(Report& report)
{
    Document doc = report.layout();
    std::vector<Page> streamed;
    int lastCount = -1;
    const int count = report.layoutPages([&](Page& page, int pageCount) {
        lastCount = pageCount;
        streamed.push_back(std::move(page));
    });
    EXPECT_EQ(count, doc.pageCount());
    EXPECT_EQ(lastCount, doc.pageCount());
    EXPECT_EQ(streamed.size(), doc.pages.size());
    for (size_t p = 0; p < std::min(streamed.size(), doc.pages.size()); ++p) {
        const Page& a = doc.pages[p];
        const Page& b = streamed[p];
        EXPECT_EQ(a.number, b.number);
        EXPECT_EQ(a.sizeMm, b.sizeMm);
        EXPECT_EQ(a.items.size(), b.items.size()) << "page " << a.number;
        for (size_t i = 0; i < std::min(a.items.size(), b.items.size()); ++i) {
            const Primitive& x = a.items[i];
            const Primitive& y = b.items[i];
            EXPECT_TRUE(x.kind == y.kind && x.rect == y.rect && x.text == y.text && x.element == y.element
                        && x.band == y.band && x.row == y.row && x.font.bold == y.font.bold
                        && x.alignment == y.alignment && x.color == y.color && x.fill == y.fill && x.image == y.image)
                << "page " << a.number << " primitive " << i << " " << x.element.toStdString() << "/"
                << y.element.toStdString() << " " << x.text.toStdString() << "/" << y.text.toStdString();
        }
    }
    return doc;
}

// All texts of one element over the whole document, page by page.
inline QStringList textsOf(const Document& doc, const QString& element)
{
    QStringList out;
    for (const Page& page : doc.pages)
        for (const Primitive* p : page.byElement(element))
            if (p->kind == Primitive::Kind::Text)
                out << p->text;
    return out;
}

// Page (1-based) on which the first primitive of element/row appears; 0 when absent.
inline int pageOf(const Document& doc, const QString& element, int row)
{
    for (const Page& page : doc.pages)
        for (const Primitive* p : page.byElement(element))
            if (p->row == row)
                return page.number;
    return 0;
}

}  // namespace velmora::report::testing
