#pragma once
// Which Quadro 3 rows the summary of the minimum application in health adds up.
// Pure predicates over the four fields they read, so each rule can be checked alone.

#include <QString>

namespace velmora::ds {
class RecordView;
}

namespace velmora::statements {

// The fields of a Quadro 3 row that the selections look at.
struct Quadro3Fonte {
    QString fonGrupo;   // FONGRUPO
    QString vinGrupo;   // VINGRUPO
    QString vinCodigo;  // VINCODIGO
    QString catec;      // CATEC, dotted ("3.1.90.01.01")

    static Quadro3Fonte from(const ds::RecordView& record);  // null reads as ""
};

// Sources that count as own resources. `exclui370`: application group 370 is left
// out as well (the expenditure row does; the retirement and pension rows do not).
bool selecaoFontes(const Quadro3Fonte& r, bool exclui370);

// Classifications of modalities 71, 73, 74 and of modality 91 other than the two
// intra-budget classifications that still count.
bool modalidadeAceita(const QString& catec);

// F1: updated appropriation with own resources.
bool filtroDotacao(const Quadro3Fonte& r);
// F2: expenditure (committed, liquidated, paid) with own resources.
bool filtroDespesa(const Quadro3Fonte& r);
// F3: retirement expenditure, deducted.
bool filtroAposentadoria(const Quadro3Fonte& r);
// F4: pension expenditure, deducted.
bool filtroPensao(const Quadro3Fonte& r);

}  // namespace velmora::statements
