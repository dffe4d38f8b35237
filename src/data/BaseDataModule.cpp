/*
 * Collects operation messages for the screen, generates keys and saves the change logs of several
 * tables as one unit. _Salvar loads the packets given, then hands each changed table to
 * aplicaAlteracoes, which turns its changes into INSERT, UPDATE and DELETE statements inside the
 * shared transaction. Any failure there travels as an exception back to _Salvar, which turns it
 * into a result instead of letting it out. The connection must be set before keys are generated or
 * tables saved; both report its absence as an error.
 */
#include "data/BaseDataModule.h"

#include "data/TableConventions.h"

#include "platform/dataset/DataPacket.h"
#include "platform/dataset/FieldValue.h"
#include "platform/firebird/Firebird.h"
#include "platform/format/NumberFormat.h"

#include <cmath>
#include <map>

namespace velmora::data {

void BaseDataModule::LimparMsgs()
{
    // Only the texts are emptied; Condicao and Erros keep their values.
    MsgSucesso.clear();
    MsgErro.clear();
    MsgPergunta.clear();
    ComponenteFocus.clear();
    TabFocus.clear();
    TabFocus2.clear();
    ComponenteClick.clear();
}

void BaseDataModule::Tratar_Erro_Base(const QString& texto)
{
    if (texto.trimmed().isEmpty())
        return;
    // The English abort text is translated before the duplicate test, so a second abort is
    // recognised in its translated form.
    const QString t = texto == QLatin1String("Operation aborted") ? QStringLiteral("Operação Cancelada") : texto;
    // The test looks for the text anywhere in MsgErro, so a message that is part of one already
    // collected is left out too.
    if (MsgErro.contains(t))
        return;
    if (!MsgErro.trimmed().isEmpty())
        MsgErro += QStringLiteral("\r\r") + t;
    else
        MsgErro = t;
}

QString BaseDataModule::FormataComMascara(const QString& mascara, const QVariant& valor, const QLocale& locale)
{
    double v = 0;
    if (valor.isValid() && !valor.isNull() && !valor.toString().trimmed().isEmpty())
        v = valor.toDouble();
    // The part after the semicolon is the pattern for negative values: mask ".00" builds
    // "#,.00;-#,.00".
    return format::formatNumber(v, QStringLiteral("#,") + mascara + QStringLiteral(";-#,") + mascara, locale);
}

std::int64_t BaseDataModule::Gerar_PGE(const QString& tabela)
{
    try {
        if (!conexao_)
            return -1;
        // The table name goes in as a parameter, never as SQL text.
        const auto row =
            conexao_->queryOne(QStringLiteral("SELECT ID FROM GEN_PK(?, 1)"), fb::Params{tabela.trimmed().toUpper()});
        // No row, an empty row and a null key all count as failure, so a caller has to test for -1
        // before using the result as a key.
        if (!row || row->values.empty() || fb::isNull(row->at(0)))
            return -1;
        return fb::toInt64(row->at(0));
    } catch (...) {
        return -1;
    }
}

namespace {

fb::Value paraBanco(ds::FieldType tipo, const QVariant& v)
{
    // A null becomes the empty value, so clearing a field in an update does not write 0 or an
    // empty text.
    if (v.isNull() || !v.isValid())
        return std::monostate{};
    switch (tipo) {
    case ds::FieldType::String:
    case ds::FieldType::Memo:
        return v.toString();
    case ds::FieldType::Decimal:
        return v.toString();  // the server reads the exact text into the column's type
    case ds::FieldType::Int32:
        return static_cast<std::int32_t>(v.toInt());
    case ds::FieldType::Int64:
        return static_cast<std::int64_t>(v.toLongLong());
    case ds::FieldType::Double:
        return v.toDouble();
    case ds::FieldType::Boolean:
        return v.toBool();
    case ds::FieldType::Date:
        return v.toDate();
    case ds::FieldType::DateTime:
        return v.toDateTime();
    case ds::FieldType::Blob:
        return fb::Binary{v.toByteArray()};
    }
    return std::monostate{};
}

QString identificador(const QString& nome)
{
    // Doubling inner quotes keeps the name one identifier: a"b becomes "a""b". Firebird compares
    // quoted names case-sensitively, which is why callers pass the upper-case table name and the
    // catalogue's spelling of a column.
    QString n = nome;
    return QLatin1Char('"') + n.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The stored (not computed) columns of a table, by upper-case name, as the catalogue
// spells them: the only identifiers the statements below are built from.
std::map<QString, QString> colunasGravaveis(fb::Transaction& tr, const QString& tabela)
{
    // The catalogue pads its names with blanks; without TRIM the lookup by field name would fail.
    // Computed columns are left out because the server refuses writes to them.
    const auto rows = tr.query(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) AS NOME FROM RDB$RELATION_FIELDS RF "
                                              "JOIN RDB$FIELDS F ON F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE "
                                              "WHERE RF.RDB$RELATION_NAME = ? AND F.RDB$COMPUTED_BLR IS NULL"),
                               fb::Params{tabela.trimmed().toUpper()});
    std::map<QString, QString> out;
    for (const fb::Row& r : rows) {
        const QString nome = r.toString(QStringLiteral("NOME"));
        out[nome.toUpper()] = nome;
    }
    // An existing table has columns, so an empty list is taken as an unknown table and stops the
    // save before any statement is built.
    if (out.empty())
        throw ds::DataSetError(QStringLiteral("A tabela %1 não existe no banco de dados.").arg(tabela.trimmed()));
    return out;
}

// Applies one table's change log; returns the number of rows that failed (the first
// failure stops the work with an error).
void aplicaAlteracoes(fb::Transaction& tr, const QString& tabela, const ds::MemTable& dados)
{
    // Failure leaves this function as an exception, which keeps the caller from reaching its
    // commit; rows already written for earlier changes depend on that.
    const std::map<QString, QString> colunas = colunasGravaveis(tr, tabela);
    const std::vector<ds::FieldDef>& campos = dados.fields();
    const QString nomeTabela = identificador(tabela.trimmed().toUpper());

    // Field index -> column name, for the fields the table stores.
    std::vector<std::pair<int, QString>> gravaveis;
    // Fields with no stored column, such as joined or calculated ones, are dropped here without an
    // error. Names are compared in upper case.
    for (int i = 0; i < static_cast<int>(campos.size()); ++i) {
        auto it = colunas.find(campos[static_cast<size_t>(i)].name.toUpper());
        if (it != colunas.end())
            gravaveis.emplace_back(i, it->second);
    }
    const QString chave = campoChave(campos);
    // The key needs both a field in the data and a stored column; if either is missing,
    // colunaChave stays empty and only inserts are possible.
    const int idxChave = chave.isEmpty() ? -1 : dados.fieldIndex(chave);
    QString colunaChave;
    if (idxChave >= 0) {
        auto it = colunas.find(chave.toUpper());
        if (it != colunas.end())
            colunaChave = it->second;
    }
    // Called just for updates and deletes: without a key their WHERE clause could not single out
    // the row.
    const auto exigeChave = [&] {
        if (colunaChave.isEmpty())
            throw ds::DataSetError(
                QStringLiteral("A tabela %1 não tem campo de chave PK_ para alterar ou excluir registros.")
                    .arg(tabela.trimmed()));
    };
    const auto tipo = [&](int i) { return campos[static_cast<size_t>(i)].type; };

    for (const ds::Change& c : dados.changes()) {
        QStringList nomes;
        std::vector<fb::Value> valores;
        QString sql;
        switch (c.state) {
        case ds::RowState::Inserted: {
            QStringList marcas;
            for (const auto& [i, coluna] : gravaveis) {
                const QVariant& v = c.newValues.at(i);
                if (v.isNull() || !v.isValid())
                    continue;  // the column's default applies
                nomes << identificador(coluna);
                marcas << QStringLiteral("?");
                valores.push_back(paraBanco(tipo(i), v));
            }
            // A row with nothing but nulls is still a new row and must be stored.
            if (nomes.isEmpty())
                sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(nomeTabela);
            else
                sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(nomeTabela, nomes.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
            break;
        }
        case ds::RowState::Modified: {
            exigeChave();
            for (const auto& [i, coluna] : gravaveis) {
                // The key is not part of the SET list, and unchanged columns are left out, so this
                // statement does not overwrite what another user changed in them.
                if (i == idxChave || ds::sameFieldValue(tipo(i), c.oldValues.at(i), c.newValues.at(i)))
                    continue;
                nomes << identificador(coluna) + QStringLiteral(" = ?");
                valores.push_back(paraBanco(tipo(i), c.newValues.at(i)));
            }
            // Only fields the table does not store have changed. This continue moves on to the
            // next change, past the execution below.
            if (nomes.isEmpty())
                continue;
            // The key goes in last because its marker follows those of the SET list: with two
            // changed columns, they bind at 0 and 1 and the key at 2. The old value is used, as
            // that is what the database holds.
            valores.push_back(paraBanco(tipo(idxChave), c.oldValues.at(idxChave)));
            sql = QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?")
                      .arg(nomeTabela, nomes.join(QStringLiteral(", ")), identificador(colunaChave));
            break;
        }
        case ds::RowState::Deleted:
            exigeChave();
            valores.push_back(paraBanco(tipo(idxChave), c.oldValues.at(idxChave)));
            sql = QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(nomeTabela, identificador(colunaChave));
            break;
        case ds::RowState::Unchanged:
            continue;
        }
        fb::Statement st(tr, sql);
        for (int p = 0; p < static_cast<int>(valores.size()); ++p)
            st.bind(p, valores[static_cast<size_t>(p)]);
        st.execute();
        // An update or delete that touches no row means the key is gone. Raising an error here
        // undoes the whole save instead of losing the change silently.
        if (c.state != ds::RowState::Inserted && st.affectedRows() == 0)
            throw ds::DataSetError(QStringLiteral("Registro não encontrado ou alterado por outro usuário (tabela %1).")
                                       .arg(tabela.trimmed()));
    }
}

}  // namespace

ResultadoSalvar BaseDataModule::_Salvar(const std::vector<TabelaSalvar>& tabelas)
{
    ResultadoSalvar r;
    // Runs after success and failure alike, so it has to tolerate the null table that the check
    // below rejects.
    const auto fechaTodas = [&] {
        for (const TabelaSalvar& t : tabelas)
            if (t.dados)
                t.dados->close();
    };
    try {
        // All tables are checked and loaded before the transaction begins, so a missing table or
        // bad packet costs no database work.
        for (const TabelaSalvar& t : tabelas) {
            if (!t.dados)
                throw ds::DataSetError(QStringLiteral("Tabela %1 sem dados para salvar.").arg(t.tabela));
            if (t.pacote)
                ds::readDataPacket(*t.dados, *t.pacote);
        }
        if (!conexao_)
            throw ds::DataSetError(QStringLiteral("Sem conexão com o banco de dados."));
        // Lives inside the try block: an exception destroys it before the commit, and the work is
        // rolled back.
        fb::Transaction tr(*conexao_);
        // Tables are written in the order given, so with foreign keys a parent has to come before
        // its children when inserting.
        for (const TabelaSalvar& t : tabelas)
            if (t.dados->changeCount() > 0)
                aplicaAlteracoes(tr, t.tabela, *t.dados);
        tr.commit();
        // Merging discards the record of what changed, so it waits until every table is committed.
        for (const TabelaSalvar& t : tabelas)
            t.dados->mergeChangeLog();
        Erros = 0;
        r.ok = true;
        // The packet must be taken before the tables are closed below.
        if (!tabelas.empty())
            r.pacote = ds::writeDataPacket(*tabelas.front().dados);
    } catch (const fb::Error& e) {
        r.erro = e.message();
    } catch (const ds::DataSetError& e) {
        r.erro = e.message();
    } catch (const std::exception& e) {
        r.erro = QString::fromUtf8(e.what());
    }
    if (!r.ok) {
        // A flag rather than a count, since the first failure ends the work.
        r.erros = 1;
        Erros = 1;
    }
    fechaTodas();
    return r;
}

}  // namespace velmora::data
