// Without a usable client library the program keeps running and every attach
// reports the missing library. VELMORA_FBCLIENT points this process at a file
// that does not exist before anything opens the library.

#include "platform/firebird/ClientLibrary.h"
#include "platform/firebird/Firebird.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velmora;

namespace {

const bool missingLibrarySet = [] {
    ::setenv("VELMORA_FBCLIENT", "libvelmora-sem-fbclient.so.9", 1);
    return true;
}();

TEST(NoClientLibrary, AvailabilityCheckSaysWhy)
{
    ASSERT_TRUE(missingLibrarySet);
    QString why;
    EXPECT_FALSE(fb::clientLibraryAvailable(&why));
    EXPECT_TRUE(why.contains(QStringLiteral("libvelmora-sem-fbclient.so.9"))) << why.toStdString();
}

TEST(NoClientLibrary, AttachAndCreateThrowAClearError)
{
    fb::ConnectParams p;
    p.database = QStringLiteral("/tmp/qualquer.fdb");
    for (bool create : {false, true}) {
        try {
            create ? fb::Attachment::create(p) : fb::Attachment::attach(p);
            FAIL() << "expected fb::Error";
        } catch (const fb::Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("A biblioteca cliente do Firebird"))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("não está disponível"))) << e.what();
            EXPECT_TRUE(e.codes().empty());
        }
    }
}

TEST(NoClientLibrary, LoaderTellsAWrongLibraryFromTheRealOne)
{
    const auto wrong = fb::detail::openClientLibrary(QStringLiteral("libc.so.6"));
    EXPECT_FALSE(wrong.usable());
    EXPECT_TRUE(wrong.failure.contains(QStringLiteral("fb_get_master_interface"))) << wrong.failure.toStdString();

    const auto real = fb::detail::openClientLibrary(QStringLiteral("libfbclient.so.2"));
    EXPECT_TRUE(real.usable()) << real.failure.toStdString();
    EXPECT_NE(real.sqlcode, nullptr);
    EXPECT_GE(real.util->getClientVersion() >> 8, 3u);  // major version
}

}  // namespace
