#include "ScreenshotTour.h"

#include "chart/forms/ChartWindow.h"
#include "checks/forms/ChecksPanel.h"
#include "desktop/MainWindow.h"
#include "desktop/RequestForm.h"
#include "desktop/StatementMenu.h"
#include "layouts/forms/LayoutManager.h"
#include "publication/forms/SignatureDialog.h"
#include "signing/forms/CertificateDialog.h"
#include "trace/forms/TraceDialog.h"
#include "ui/PreviewWindow.h"
#include "ui/WaitForm.h"

#include <QAction>
#include <QApplication>
#include <QBarSet>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

#include <iostream>

namespace velmora::desktop {

ScreenshotTour::ScreenshotTour(MainWindow& window, QString folder) : window_(window), folder_(std::move(folder))
{
    QDir().mkpath(folder_);
    timer_.setInterval(250);
    connect(&timer_, &QTimer::timeout, this, &ScreenshotTour::step);
    window_.beforeRequest = [this](RequestForm& form) { form_ = &form; };
}

void ScreenshotTour::start()
{
    timer_.start();
}

void ScreenshotTour::save(QWidget* widget, const QString& name)
{
    const QString path = QDir(folder_).filePath(name);
    widget->grab().save(path);
    std::cerr << "Captura: " << path.toStdString() << std::endl;
}

void ScreenshotTour::step()
{
    ++ticks_;
    if (ticks_ > 2400) {  // ten minutes: something is stuck
        std::cerr << "Captura interrompida no passo " << state_ << std::endl;
        QApplication::exit(1);
        return;
    }
    switch (state_) {
    case 0:
        save(&window_, QStringLiteral("1-janela-principal.png"));
        window_.openStatementMenu();
        state_ = 1;
        break;
    case 1:
        save(&window_, QStringLiteral("2-menu.png"));
        state_ = 2;
        // The click opens a modal form; the timer goes on inside its loop.
        QTimer::singleShot(0, this, [this] {
            if (auto* menu = window_.statementMenu())
                menu->chooseRow(3);
        });
        break;
    case 2:
        if (!form_ || !form_->isVisible())
            break;
        form_->referencePeriod()->setCurrentIndex(0);
        Q_EMIT form_->referencePeriod()->activated(0);
        if (form_->chartPageOption())
            form_->chartPageOption()->setChecked(true);  // the preview ends with the chart's page
        state_ = 3;
        break;
    case 3:
        save(form_, QStringLiteral("3-formulario.png"));
        sincePrint_.start();
        form_->printButton()->click();
        state_ = 4;
        timer_.setInterval(20);
        break;
    case 4:
        // The real wait form while the statement is built; a build quicker than the
        // polling leaves it unseen, and then a wait form of its own is captured.
        if (!waitSaved_ && form_->waitForm() && form_->waitForm()->isVisible()) {
            save(form_->waitForm(), QStringLiteral("4-aguarde.png"));
            waitSaved_ = true;
        }
        if (qobject_cast<ui::PreviewWindow*>(QApplication::activeModalWidget())) {
            std::cerr << "Primeira página da visualização em " << sincePrint_.elapsed() << " ms" << std::endl;
            if (!waitSaved_) {
                ui::WaitForm wait;
                wait.show();
                QApplication::processEvents();
                save(&wait, QStringLiteral("4-aguarde.png"));
                wait.hide();
            }
            timer_.setInterval(500);
            state_ = 5;
        }
        break;
    case 5:
        if (auto* preview = qobject_cast<ui::PreviewWindow*>(QApplication::activeModalWidget())) {
            save(preview, QStringLiteral("5-visualizacao.png"));
            if (!traceSaved_ && form_->chartPageOption() && form_->chartPageOption()->isChecked()) {
                preview->preview()->setCurrentPage(preview->preview()->pageCount());
                QApplication::processEvents();
                save(preview, QStringLiteral("5c-grafico.png"));
                preview->preview()->setCurrentPage(1);
            }
            // A double click on the first committed amount: the list of what makes it.
            const report::Page first =
                preview->preview()->pageCount() > 0 ? preview->preview()->page(1) : report::Page{};
            const auto amounts = first.byElement(QStringLiteral("dbEMPENHADO"));
            if (!traceSaved_ && !amounts.empty()) {
                const report::Primitive amount = *amounts.front();
                QTimer::singleShot(0, preview,
                                   [preview, amount] { Q_EMIT preview->preview()->textDoubleClicked(amount); });
                state_ = 52;
                break;
            }
            if (signing::availableCertificates().empty()) {
                preview->accept();
                state_ = 6;
                break;
            }
            // With certificates in the user's NSS database, "Salvar PDF" asks which one
            // signs: captured and cancelled (the file stays unsigned, in the capture folder).
            preview->choosePdfPath = [this] { return QDir(folder_).filePath(QStringLiteral("visualizacao.pdf")); };
            QTimer::singleShot(0, preview, [preview] { preview->saveAsPdf(); });
            state_ = 50;
        }
        break;
    case 52:
        if (auto* lista = qobject_cast<trace::RastreioDialog*>(QApplication::activeModalWidget())) {
            save(lista, QStringLiteral("5c-rastreio.png"));
            lista->reject();
            traceSaved_ = true;
            state_ = 5;
        }
        break;
    case 50:
        if (auto* escolha = qobject_cast<signing::CertificateDialog*>(QApplication::activeModalWidget())) {
            save(escolha, QStringLiteral("5b-certificado.png"));
            escolha->reject();
            state_ = 51;
        }
        break;
    case 51:
        if (auto* preview = qobject_cast<ui::PreviewWindow*>(QApplication::activeModalWidget())) {
            preview->accept();
            state_ = 6;
        }
        break;
    case 6:
        // After the preview the period check passes (T1 dates); where the user may
        // publish, the checks' panel (when they find something) and the question
        // come: the panel is passed, the question answered No.
        if (auto* painel = qobject_cast<checks::PainelCriticas*>(QApplication::activeModalWidget())) {
            save(painel, QStringLiteral("6a-criticas.png"));
            if (painel->confirmacao()->isVisible())
                painel->confirmacao()->setChecked(true);
            painel->continuar()->click();
            break;
        }
        if (auto* pergunta = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            pergunta && pergunta->objectName() == QLatin1String("PerguntaPublicar")) {
            save(pergunta, QStringLiteral("6-publicar.png"));
            pergunta->done(QMessageBox::No);
            break;
        }
        if (form_ && form_->job() && !form_->job()->busy()) {
            // Quadro 5's chart up to the first quarter, from the form's "Gráfico" button.
            state_ = 60;
            QTimer::singleShot(0, this, [this] {
                if (form_ && form_->chartButton())
                    form_->chartButton()->click();
            });
        }
        break;
    case 60:
        if (auto* janela = qobject_cast<chart::JanelaGrafico*>(QApplication::activeModalWidget())) {
            // The mouse rests on the first bar: its amounts show below the chart.
            if (janela->barras())
                Q_EMIT janela->barras()->hovered(true, 0);
            QApplication::processEvents();
            save(janela, QStringLiteral("6c-grafico.png"));
            janela->accept();
            // The layout manager of the statement, from the form's "Layouts" button.
            state_ = 61;
            QTimer::singleShot(0, this, [this] {
                if (form_)
                    form_->layoutsButton()->click();
            });
        }
        break;
    case 61:
        if (auto* manager = qobject_cast<layouts::LayoutManager*>(QApplication::activeModalWidget())) {
            save(manager, QStringLiteral("6b-layouts.png"));
            manager->accept();
            form_->closeButton()->click();
            state_ = 7;
        }
        break;
    case 7:
        // "Configurar Assinaturas", shown and closed.
        state_ = 8;
        window_.beforeSignatures = [this](publication::SignatureDialog& dialog) {
            QTimer::singleShot(300, &dialog, [this, &dialog] {
                save(&dialog, QStringLiteral("7-assinaturas.png"));
                dialog.close();
            });
        };
        QTimer::singleShot(0, this, [this] {
            if (QAction* action = window_.findChild<QAction*>(QStringLiteral("AcDefineAssina")))
                action->trigger();
            state_ = 9;
        });
        break;
    case 8:
        break;
    default:
        timer_.stop();
        QApplication::quit();
        break;
    }
}

}  // namespace velmora::desktop
