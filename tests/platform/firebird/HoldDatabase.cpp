// Helper of the sharing tests: a second program on the same database file.
// Attaches to the file named by its argument and prints "linhas N" (the rows of
// table T); each line read from standard input prints the count again, and the end
// of the input detaches. A failing attach prints "erro <message>" and exits with 1.

#include "platform/firebird/Firebird.h"

#include <iostream>
#include <string>

using namespace velmora;

namespace {

void printCount(fb::Attachment& att)
{
    const auto row = att.queryOne(QStringLiteral("SELECT COUNT(*) AS N FROM T"));
    std::cout << "linhas " << fb::toInt64((*row)[QStringLiteral("N")]) << std::endl;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "uso: fb_hold_database ARQUIVO" << std::endl;
        return 2;
    }
    fb::ConnectParams params;
    params.database = QString::fromLocal8Bit(argv[1]);
    params.user = QStringLiteral("SYSDBA");
    try {
        fb::Attachment att = fb::Attachment::attach(params);
        printCount(att);
        for (std::string line; std::getline(std::cin, line);)
            printCount(att);
        att.detach();
        return 0;
    } catch (const fb::Error& e) {
        std::cout << "erro " << e.message().simplified().toStdString() << std::endl;
        return 1;
    }
}
