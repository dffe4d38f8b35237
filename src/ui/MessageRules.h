#pragma once
// The rules behind the message dialogs, without widgets: which dialog a message goes
// to, how many lines an HTML message is reckoned to take, the page it is shown in and
// the size of the dialog.

#include <QSize>
#include <QString>

namespace velmora::ui {

// The platform's message dialog types.
enum class TipoMensagem { Aviso, Erro, Informacao, Confirmacao, Personalizado };

// HTML dialog only for a single OK button and a text that holds "<" and a closing
// ("</") or self-closing ("/>") tag; every test is case-sensitive.
bool usaDialogoHtml(const QString& texto, bool somenteOk);

// Non-overlapping occurrences of `marca` in `texto`.
int contaOcorrencias(const QString& texto, const QString& marca);

// Weighted count of the line-making markers; halves round to the even neighbour.
int estimativaLinhas(const QString& texto);

// The text inside the fixed page (head and style), or the text alone when it already
// holds "<body>".
QString paginaHtml(const QString& texto);

// Client size of the HTML dialog for an estimate. When the window (client plus
// `alturaMoldura`) would pass the work-area height less 50, the width becomes 900 and
// the window height the work-area height less 50.
QSize tamanhoDialogoHtml(int estimativa, int alturaAreaTrabalho, int alturaMoldura = 0);

// The platform caption of a dialog type ("Aviso", "Erro", "Informação", "Confirmação").
QString tituloTipo(TipoMensagem tipo);

}  // namespace velmora::ui
