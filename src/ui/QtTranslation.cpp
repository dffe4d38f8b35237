#include "ui/QtTranslation.h"

#include <QLibraryInfo>
#include <QLocale>

namespace velmora::ui {

std::unique_ptr<QTranslator> qtTranslation()
{
    auto traducao = std::make_unique<QTranslator>();
    if (!traducao->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return nullptr;
    return traducao;
}

}  // namespace velmora::ui
