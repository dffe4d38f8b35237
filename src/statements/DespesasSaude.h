#pragma once
// Quadro 3: budget expenditures of function 10 (health), typical and atypical
// subfunctions, from appropriation to payment, one row per subfunction, source
// group, application code, economic classification and modality.

#include "platform/dataset/MemTable.h"
#include "statements/QuadroParams.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <vector>

namespace velmora::fb {
class Transaction;
struct Row;
}  // namespace velmora::fb

namespace velmora::statements {

namespace q3 {

// The five money columns, in the order the build runs them.
enum class Estagio { Inicial, Atualizado, Empenhado, Liquidado, Pago };
inline constexpr std::array<Estagio, 5> kEstagios{Estagio::Inicial, Estagio::Atualizado, Estagio::Empenhado,
                                                  Estagio::Liquidado, Estagio::Pago};

// 1: typical health subfunctions (301-306 and 122); 2: the others but 361-368.
enum class Grupo { Tipicas = 1, Atipicas = 2 };

// Column of the result set and alias of the stage sum ("INICIAL", ...).
QString nomeEstagio(Estagio estagio);

// The WHERE clause of one stage of one group, up to the end date (:DATAPOS, the day after).
QString filtroEstagio(Grupo grupo, Estagio estagio, const Entidade& entidade = {});

// The whole stage query around a WHERE clause.
QString consultaEstagio(Estagio estagio, const QString& filtro, const Entidade& entidade = {});

// The one scan of the journal that the one-scan path reads instead of the ten stage
// queries: the raw columns of the entries of any stage's accounts (BALCO, CDFUNCAO,
// CDSUBFUNCAO, CDCATEC, FONGRUPO, VINGRUPO, VINCODIGO, FICHA_DES, PKEMP, DEBIT, CREDI,
// and DB on a shared database), up to the end date (:DATAPOS), IE other than 34.
QString scanSql(const Entidade& entidade = {});

// CAST(column AS VARCHAR(40) CHARACTER SET OCTETS): a text read as the database's bytes.
QString bytes(const QString& column);

// The stages whose accounts take an entry's BALCO: bit 5 * (group - 1) + stage.
int stageBits(const QString& balco);

// The row group of a subfunction (compared as a number): 1, 2, or 0 for neither.
int subfunctionGroup(double subfuncao);

QString tituloGrupo(Grupo grupo);

// Whether a stage sums debit minus credit (the appropriations) or the reverse.
bool debitoMenosCredito(Estagio estagio);

// The expression of a row-key dimension as the stage queries compute it over the
// journal row P and its joins (FUNCAO, SUBFUNCAO, FONGRUPO, VINGRUPO, VINCODIGO, CATEC,
// MODALIDADE); throws std::out_of_range for another field.
QString expressaoDimensao(const QString& campo);

// The joins the dimensions read: the appropriation line D and the commitment E, each
// within the journal row's entity on a shared database.
QString juncoesDimensoes(const Entidade& entidade = {});

// The merge key of a stage row: QUADRO and the seven dimensions as the row stores them.
QVariantList chaveLinha(int Quadro, const fb::Row& linha);

// Result fields, in order, with their sizes.
std::vector<ds::FieldDef> fieldDefs();

// The row key: QUADRO and the seven dimensions (text, compared exactly).
QStringList keyFields();

// Final ordering of the result set; rows equal in it keep the order they were added in.
QString indexFieldNames();

}  // namespace q3

// The five WHERE clauses of a group, in stage order.
using FiltrosGrupo = std::array<QString, 5>;

// Fills `CDS` (defining its fields when it has none) with both row groups and leaves it
// open, ordered by QUADRO;FUNCAO;SUBFUNCAO;FONGRUPO;VINGRUPO;VINCODIGO;CATEC. Every query
// runs in `tr`. Database errors reach the caller unchanged; rows appended so far stay.
void buildDespesasSaude(fb::Transaction& tr, const QuadroParams& params, ds::MemTable& CDS);

// One row group: runs the five stage queries in order and merges them by the row key.
void appendExpenditureGroup(int Quadro, int Seq, const QString& Titulo, const FiltrosGrupo& filtros, ds::MemTable& CDS,
                            fb::Transaction& tr, const QuadroParams& params);

}  // namespace velmora::statements
