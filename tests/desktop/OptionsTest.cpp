// The desktop program's command line.
#include "desktop/Options.h"

#include <gtest/gtest.h>

using namespace velmora::desktop;

namespace {

TEST(DesktopOptions, ReadsTheProgramsOptionsAndRefusesTheRest)
{
    // A value may follow its option as the next argument or after an equals sign, and --VERSION
    // shows that upper case is accepted. --demo and --banco exclude each other, so giving both is
    // refused.
    const struct {
        QStringList args;
        bool demo;
        QString banco, sessao;
        bool help, version;
        bool refused;
    } casos[] = {
        {{QStringLiteral("--demo")}, true, {}, {}, false, false, false},
        {{QStringLiteral("--banco"), QStringLiteral("/d/VORN2025.FDB"), QStringLiteral("--sessao=/tmp/s.txt")},
         false,
         QStringLiteral("/d/VORN2025.FDB"),
         QStringLiteral("/tmp/s.txt"),
         false,
         false,
         false},
        {{QStringLiteral("--ajuda")}, false, {}, {}, true, false, false},
        {{QStringLiteral("-h")}, false, {}, {}, true, false, false},
        {{QStringLiteral("--VERSION")}, false, {}, {}, false, true, false},
        {{QStringLiteral("--banco")}, false, {}, {}, false, false, true},  // no value
        {{QStringLiteral("--demo"), QStringLiteral("--banco"), QStringLiteral("x")},
         true,
         QStringLiteral("x"),
         {},
         false,
         false,
         true},
        {{QStringLiteral("--quadro"), QStringLiteral("5")}, false, {}, {}, false, false, true},  // not this program's
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        // parseOptions() takes the whole command line, so the program name is put in front of the
        // case's arguments.
        const DesktopOptions o = parseOptions(QStringList{QStringLiteral("velmora")} + c.args);
        EXPECT_EQ(!o.error.isEmpty(), c.refused) << o.error.toStdString();
        // A refused command line is judged by its error alone. The other columns of such a row are
        // not compared, for instance demo and banco where both options are given.
        if (c.refused)
            continue;
        EXPECT_EQ(o.demo, c.demo);
        EXPECT_EQ(o.banco, c.banco);
        EXPECT_EQ(o.sessao, c.sessao);
        EXPECT_EQ(o.help, c.help);
        EXPECT_EQ(o.version, c.version);
    }
    EXPECT_TRUE(helpText().contains(QStringLiteral("Opções:")));
}

}  // namespace
