#pragma once
// How the command-line tools end: the exit status of each failure category (also
// listed in --help and the README) and the one Portuguese line a failure is told in.

#include "platform/error/Error.h"

#include <QString>

#include <exception>

namespace velmora::tool {

enum ExitStatus : int {
    Sucesso = 0,
    ErroInesperado = 1,
    ArgumentosInvalidos = 2,
    BaseNaoEncontrada = 3,
    AcessoNegado = 4,
    ErroBancoDados = 5,
    QuadroRecusado = 6,
    FalhaGravacao = 7,
    SessaoRecusada = 8,
    PublicacaoNaoAutorizada = 9,
    CriticasComErro = 10,
};

// The status a failure of a category ends the tool with.
ExitStatus exitStatus(ErrorCategory category);

// What the tool prints and returns for a failure.
struct Failure {
    ExitStatus status = ErroInesperado;
    QString line;    // one Portuguese line
    QString detail;  // the engine's or library's own words, shown with --detalhes
};

// Turns whatever a step threw into the one line and status to end with.
Failure translateError(std::exception_ptr error);

}  // namespace velmora::tool
