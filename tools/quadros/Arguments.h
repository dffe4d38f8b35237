#pragma once
// The command line of velmora-quadros, read apart from running it so that it can be
// tested and fuzzed without a database.

#include "platform/cli/CommandLine.h"

#include <string>
#include <vector>

namespace velmora::quadros {

struct Options {
    std::string quadro = "todos";
    std::string periodo;
    std::string inicio;
    std::string fim;
    int unidade = 1;
    std::string formato = "texto";
    std::string saida;
    std::string banco;
    std::string sessao;
    std::string entidade;  // a shared database's entity number, "todas", or empty
    bool demo = false;
    bool silencioso = false;  // no progress and no "Gravado:" lines
    bool detalhes = false;    // the engine's own text after the line of a failure
    bool publicar = false;
    bool grafico = false;             // the 15 % chart's page after Quadro 5's printed pages
    bool criticas = false;            // run the consistency checks instead of writing the statements
    std::string rastrear;             // a cell "TABELA:LINHA:CAMPO" to trace instead of writing the statement
    std::string assinaturasExportar;  // write the stored signatures to this file ("-": standard output)
    std::string assinaturasImportar;  // replace the stored signatures with this file
    std::string layoutExportar;       // file to write the statement's layout to
    std::string layoutImportar;       // layout file to store as the statement's default
    std::string assinarCertificado;   // sign the PDFs with this PKCS#12 file
};

// Help or version: the caller prints the text on standard output and succeeds.
using HelpRequested = cli::HelpRequested;

// Arguments that cannot be read; what() is one Portuguese line.
using InvalidArguments = cli::InvalidArguments;

// The arguments after the program name. Throws HelpRequested or InvalidArguments.
Options parseArguments(const std::vector<std::string>& arguments);

}  // namespace velmora::quadros
