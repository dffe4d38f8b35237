/*
 * Moves a statement's layout between the database and a file: export writes the stored default or,
 * without one, the built-in layout, and import makes a checked file the default.
 */
#include "QuadrosLayout.h"

#include "OutputFile.h"

#include "layouts/LayoutStore.h"
#include "statements/print/LayoutCheck.h"
#include "statements/print/Layouts.h"

#include <QFileInfo>

namespace velmora::quadros {

namespace {

// The statement's form, the layout component and the entity together select the stored rows, so
// export and import must both go through here to meet the same ones.
layouts::LayoutStore storeOf(fb::Attachment& att, const statements::StatementDef& def, int db)
{
    return layouts::LayoutStore(att,
                                {statements::print::layoutForm(def.numero), statements::print::kLayoutComponent, db});
}

}  // namespace

bool exportLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path,
                  const std::function<void(const QString&)>& notice)
{
    layouts::LayoutStore store = storeOf(att, def, db);
    const layouts::LayoutPadrao padrao = layouts::carregarLayoutPadrao(store, layouts::newestLayout);
    if (!padrao.alheios.isEmpty() && notice)
        notice(layouts::avisoLayoutsAlheios(padrao.alheios));
    tool::writeOutputFile(path, padrao.linha ? padrao.linha->layout : statements::print::builtIn(def).save());
    return padrao.linha.has_value();
}

QString importLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path)
{
    const QByteArray bytes = layouts::lerArquivoLayout(path);
    // Reading and validating come before the insert: a rejected file throws here and the stored
    // default stays.
    statements::print::validateLayout(def.numero, layouts::readLayout(bytes), att, db);
    const QString nome = QFileInfo(path).fileName().left(60);
    layouts::LayoutStore store = storeOf(att, def, db);
    store.insertAsDefault(nome, bytes);
    return nome;
}

}  // namespace velmora::quadros
