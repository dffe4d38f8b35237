#include "QuadrosLayout.h"

#include "OutputFile.h"

#include "relatorios/LayoutStore.h"
#include "statements/print/Layouts.h"

#include <QFile>
#include <QFileInfo>

namespace velmora::quadros {

namespace {

relatorios::LayoutStore storeOf(fb::Attachment& att, const statements::StatementDef& def, int db)
{
    return relatorios::LayoutStore(
        att, {statements::layouts::layoutForm(def.numero), statements::layouts::kLayoutComponent, db});
}

}  // namespace

bool exportLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path)
{
    relatorios::LayoutStore store = storeOf(att, def, db);
    const auto row = relatorios::carregarLayoutPadrao(store, relatorios::newestLayout);
    writeOutputFile(path, row ? row->layout : statements::layouts::builtIn(def).save());
    return row.has_value();
}

QString importLayout(fb::Attachment& att, const statements::StatementDef& def, int db, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(ErrorCategory::InvalidInput,
                    QStringLiteral("Não foi possível ler o layout %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    statements::layouts::checkLayout(def.numero, relatorios::readLayout(bytes));
    const QString nome = QFileInfo(path).fileName().left(60);
    relatorios::LayoutStore store = storeOf(att, def, db);
    store.insertAsDefault(nome, bytes);
    return nome;
}

}  // namespace velmora::quadros
