/*
 * Pins the Portuguese text and title shown when the database client library is missing, and checks
 * that the library loads on the machine running the tests, where the message has to stay empty.
 */
#include "desktop/ClientLibraryCheck.h"

#include <gtest/gtest.h>

using namespace velmora::desktop;

TEST(ClientLibraryCheck, MessageTextAsTheSuiteShowsIt)
{
    const QString esperado = QStringLiteral(
        "Um arquivo DLL necessário para o correto funcionamento do sistema não foi encontrado (dbxfb.dll) !!! "
        "\r\rSOLUÇÃO:\rFaça atualização do sistema utilizando o atualizador automático e marque a opção "
        "\"Biblioteca para Conexão Nova\" .\r\rO Sistema será finalizado.");
    EXPECT_EQ(missingClientLibraryMessage(QStringLiteral("dbxfb.dll")), esperado);
    EXPECT_EQ(missingClientLibraryTitle(), QStringLiteral("Erro na Base de Dados"));
    // Repeated with the program's own file name: the text breaks its lines with carriage returns
    // alone, so no line feed may appear.
    EXPECT_FALSE(missingClientLibraryMessage(clientLibraryFile()).contains(QLatin1Char('\n')));
}

TEST(ClientLibraryCheck, LoadsOnThisMachine)
{
    // The test machines have libfbclient installed; a missing one fills the message.
    const ClientLibraryCheck v = checkClientLibrary();
    EXPECT_TRUE(v.available) << v.detail.toStdString();
    EXPECT_TRUE(v.message.isEmpty());
}
