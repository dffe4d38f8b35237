#include "ui/TitlePanel.h"

#include <QLabel>

namespace velmora::ui {

void styleTitlePanel(QLabel* label, double scale)
{
    label->setAutoFillBackground(true);
    QPalette cor = label->palette();
    cor.setColor(QPalette::Window, QColor(0, 123, 123));
    cor.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(cor);
    QFont fonte = label->font();
    fonte.setBold(true);
    fonte.setPointSizeF(fonte.pointSizeF() * scale);
    label->setFont(fonte);
}

}  // namespace velmora::ui
