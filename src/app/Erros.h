#pragma once
// Error types that every layer may raise with a Portuguese text for the user.
//
// `Erro` is a plain failure with a message meant to be shown as it is (a folder
// that cannot be created, a missing column). `ConversionError` is a text that
// should have been a number or a date and is not: the application handler shows
// it under its "Data ou Número Inválido." heading.

#include <QString>

#include <stdexcept>

namespace velmora::app {

class Erro : public std::runtime_error {
public:
    explicit Erro(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const { return mensagem_; }
    const QString& message() const { return mensagem_; }

private:
    QString mensagem_;
};

class ConversionError : public Erro {
public:
    using Erro::Erro;
};

// Text to integer the way the settings and the session hand numbers over:
// blanks around the digits are allowed, anything else raises ConversionError
// with "'<texto>' não é um valor inteiro válido".
int paraInteiro(const QString& texto);

}  // namespace velmora::app
