#pragma once
// Small tables and templates for the report engine's tests.

#include "platform/dataset/MemTable.h"
#include "platform/report/Report.h"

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
