// A layout file (.vrl) comes from anyone who can hand the user a file, and the layout
// table is shared with the suite's own designer: the reader meets any bytes.
#include "FuzzCheck.h"

#include "platform/report/Template.h"

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const bool ours = report::Template::isTemplate(bytes);
    try {
        const report::Template layout = report::Template::load(bytes);
        fuzz::check(ours, "a layout that loads carries the format tag");
        const QByteArray saved = layout.save();
        fuzz::check(report::Template::isTemplate(saved), "a saved layout carries the format tag");
        fuzz::check(report::Template::load(saved).save() == saved, "a saved layout loads back to the same bytes",
                    QString::fromUtf8(saved.left(2000)));
    } catch (const report::ReportError& e) {
        fuzz::check(!e.message().isEmpty() && !e.message().contains(QLatin1Char('\n')) && e.message().size() <= 400,
                    "a refusal is one short line", e.message());
    }
    return 0;
}
