#pragma once
// Small text and number helpers used by the statements and the reports.

#include <QString>

namespace velmora::app {

// The program's version as four decimal numbers joined by "." (set by the build).
QString VersaoExe();

// Product year that the suite's file names carry (e.g. "Velmora2025").
int AnoProduto();

// Rounds `valor` to `casas` decimals (0..15): format::roundDecimal, half away from zero
// on the decimal the double stands for (its 15 significant digits). So 0.125 gives
// 0.13 and 2.675 (held as 2.67499999999999982...) gives 2.68, as a spreadsheet does.
// NaN and infinities pass through unchanged; a result of zero is never negative.
double ArredondaValor(double valor, int casas);

// Day number of the last day of the month. Throws ConversionError for a month
// outside 1..12 or a year outside what a date can hold.
int UltimoDiaMes(int mes, int ano);

// True when `texto` occurs in "0123456789" (one character is what callers pass).
bool EhDigito(const QString& texto);
bool EhDigito(QChar c);

// The last `quantidade` characters, or the whole text when it is not longer.
QString Direita(const QString& texto, int quantidade);

// `quantidade` copies of `caractere`.
QString Replica(int quantidade, QChar caractere);

// Only the digits of `texto`, zero-filled on the left to `largura`, then the last `largura`.
QString SoDigitosZeros(const QString& texto, int largura);

// True when every character is a blank (also for an empty text).
bool EmBranco(const QString& texto);

// The first `largura` characters, zero-filled on the left up to `largura`.
QString CompletaZeros(const QString& texto, int largura);

// " - Planilha Saúde - Versão " + the client's fiscal year (MEXER).
QString montaSufixoPlanilha(const QString& mexer);
// The application-wide text the main window sets on its first show; empty before.
QString SufixoPlanilha();
void definirSufixoPlanilha(const QString& mexer);

// Title of the application.
inline QString tituloAplicacao()
{
    return QStringLiteral("Módulo Saúde (Plano de Contas Audesp)");
}

}  // namespace velmora::app
