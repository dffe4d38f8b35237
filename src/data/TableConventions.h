#pragma once
// The suite's key and database-number conventions, applied to the in-memory tables
// and to queries so that no screen or report has to repeat them:
// - a key column is named PK_ + table name and filled by the database; new rows
//   carry a temporary negative key until then;
// - in a database shared by several entities every table has an integer column DB
//   with the entity's number, and queries with a DB parameter are scoped to it;
// - neither is ever demanded from the user (not required), except in developer mode.

#include "platform/error/UserMessage.h"

#include "platform/dataset/MemTable.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace velmora::fb {
class Statement;
class Params;
}  // namespace velmora::fb

namespace velmora::data {

// Start options for the suite's developers; both off in normal use.
//   --desenvolvedor  keeps PK_ columns and DB required and in the key, and shows the
//                    required-fields report before a record is posted;
//   --ignorapk       (with --desenvolvedor) lets PK_ and DB go unrequired after all.
struct OpcoesDesenvolvedor {
    bool modoDesenvolvedor = false;
    bool ignoraPk = false;

    // Whether PK_ and DB lose their "required" and key flags.
    bool liberaChaves() const { return !modoDesenvolvedor || ignoraPk; }
};

OpcoesDesenvolvedor opcoesDesenvolvedor(const QStringList& arguments);

// --- name rules (names compared in upper case) ---
bool ehNomeChave(const QString& name);  // begins with PK_
bool ehNomeDB(const QString& name);     // is DB
// The record key of a table: the first PK_ field in definition order that is neither
// PK_AD_REQ nor PK_ORIGEM; empty when there is none.
QString campoChave(const std::vector<ds::FieldDef>& fields);
// The database-number field: the first named DB; empty when there is none.
QString campoDB(const std::vector<ds::FieldDef>& fields);

// Query layer: whether a field definition stays required.
bool definicaoRequerida(const ds::FieldDef& def, const OpcoesDesenvolvedor& opcoes);
// Query layer: whether a field takes part in the key of generated updates.
bool campoNaChaveDeAtualizacao(const QString& name, const OpcoesDesenvolvedor& opcoes);
// Data-access mapping: whether a column declared NOT NULL becomes a required field
// (the PK_ prefix counts with its letter case here, DB is compared trimmed).
bool colunaRequerida(const QString& column, bool notNull, const OpcoesDesenvolvedor& opcoes);
// Data-access mapping: an index named PK_... or DB is neither primary nor unique.
bool indiceMantemUnicidade(const QString& indexName, const OpcoesDesenvolvedor& opcoes);
// Applies the query layer's rule to every field of a table (only while it has no rows).
void aplicaRegrasRequeridos(ds::MemTable& table, const OpcoesDesenvolvedor& opcoes);

// Before a query opens: when it has a parameter DB, binds it as an integer, -1 first
// and then the client record's database number (-1 when the database is not shared).
// Returns whether the parameter was there.
bool aplicaParametroDB(fb::Statement& statement, const std::function<int()>& dbCliente);
bool aplicaParametroDB(fb::Params& params, const QStringList& parameterNames, const std::function<int()>& dbCliente);

// A uniform draw over 1 .. 2^32-2 (the default uses the process's generator).
using Sorteio = std::function<std::uint32_t()>;
Sorteio sorteioPadrao();

// Gives the record being inserted or edited a negative key that no stored row of the
// table has: a preset negative key is kept when free, otherwise keys are drawn until
// one is free. A null or negative key is replaced; a positive key is left alone.
void chaveTemporaria(ds::MemTable& table, const QString& keyField, const Sorteio& sorteio = sorteioPadrao());

// Developer mode, before a record is posted: the required fields still empty, or
// nothing when there are none. Caption empty: the program's title is shown.
std::optional<UserMessage> relatorioCamposRequeridos(const ds::MemTable& table);

// The in-memory table layer: remembers the key field (FPK) and the database-number
// field (FDB) of one table and fills them on every new record. Installs its hooks on
// the cursor it is given; that cursor must outlive it.
class ConventionTable {
public:
    struct Ambiente {
        OpcoesDesenvolvedor opcoes;
        std::function<int()> dbCliente;  // the client record's DB
        Sorteio sorteio = sorteioPadrao();
        std::function<void(const UserMessage&)> mostra;  // developer-mode report
        // The table's own handlers, run before this layer's work.
        std::function<void(ds::MemTable&)> aoNovoRegistro;
        std::function<void(ds::MemTable&)> aoGravar;
    };

    ConventionTable(ds::MemTable& table, Ambiente ambiente);
    ~ConventionTable();
    ConventionTable(const ConventionTable&) = delete;
    ConventionTable& operator=(const ConventionTable&) = delete;

    // Finds FPK and FDB; run after the fields are made and after every open.
    void localizaCampos();
    const QString& FPK() const { return fpk_; }
    const QString& FDB() const { return fdb_; }

    ds::MemTable& table() { return table_; }

private:
    void novoRegistro();
    void antesDeGravar();

    ds::MemTable& table_;
    Ambiente ambiente_;
    QString fpk_;
    QString fdb_;
};

// Forms built on the form layer report themselves to the usage analytics.
class AnaliseFormularios {
public:
    virtual ~AnaliseFormularios() = default;
    virtual void inicia() = 0;
    virtual void paginaVista(const QString& pagina, const QString& titulo) = 0;
};

// The class names that never report themselves (a setting; these are this program's
// wait and backdrop forms).
QStringList exclusaoAnalisePadrao();
// After a form's own show handler: reports it unless its class name is excluded
// (compared with letter case).
void formularioMostrado(const QString& className, const QStringList& exclusao, AnaliseFormularios* analise);
// Names of the link-code edit that gets a maximum length of 4, in the order looked for.
QStringList nomesEditVinculo();

}  // namespace velmora::data
