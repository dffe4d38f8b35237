#include "platform/version/Version.h"

#include <gtest/gtest.h>

using namespace velmora::version;

TEST(Version, FourNumbersFromTheBuild)
{
    EXPECT_EQ(programVersion(), QStringLiteral("1.0.0.1"));
}

TEST(Version, LabelSuffixNamesTheFiscalYear)
{
    EXPECT_EQ(versionLabelSuffix(QStringLiteral("2025")), QStringLiteral(" - Planilha Saúde - Versão 2025"));
    EXPECT_EQ(versionLabelSuffix(QString()), QStringLiteral(" - Planilha Saúde - Versão "));
}
