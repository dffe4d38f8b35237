#include "QuadrosLayout.h"

#include "OutputFile.h"

#include "relatorios/LayoutStore.h"
#include "statements/print/LayoutCheck.h"
#include "statements/print/Layouts.h"

#include <QFileInfo>

namespace velmora::quadros {

namespace {

relatorios::LayoutStore storeOf(fb::Attachment& att, const statements::StatementDef& def, int db)
{
    return relatorios::LayoutStore(
        att, {statements::layouts::layoutForm(def.numero), statements::layouts::kLayoutComponent, db});
}

}  // namespace

bool exportLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path,
                  const std::function<void(const QString&)>& notice)
{
    relatorios::LayoutStore store = storeOf(att, def, db);
    const relatorios::LayoutPadrao padrao = relatorios::carregarLayoutPadrao(store, relatorios::newestLayout);
    if (!padrao.alheios.isEmpty() && notice)
        notice(relatorios::avisoLayoutsAlheios(padrao.alheios));
    writeOutputFile(path, padrao.linha ? padrao.linha->layout : statements::layouts::builtIn(def).save());
    return padrao.linha.has_value();
}

QString importLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path)
{
    const QByteArray bytes = relatorios::lerArquivoLayout(path);
    statements::layouts::validateLayout(def.numero, relatorios::readLayout(bytes), att, db);
    const QString nome = QFileInfo(path).fileName().left(60);
    relatorios::LayoutStore store = storeOf(att, def, db);
    store.insertAsDefault(nome, bytes);
    return nome;
}

}  // namespace velmora::quadros
