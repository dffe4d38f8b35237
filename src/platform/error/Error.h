#pragma once
// The one base of the program's errors. Every layer throws a velmora::Error (or a
// type derived from it) whose category says what kind of failure it is, so the
// message routing of the desktop program and the exit status of the command-line
// tool are decided in one place each, from the category alone.

#include <QString>

#include <stdexcept>

namespace velmora {

enum class ErrorCategory {
    Connection,     // the database cannot be found or reached
    Access,         // the database refused the user or password, or a right is missing
    MissingObject,  // a table, column or procedure the program needs is not in the database (or not of a
                    // type the program can read)
    Database,       // any other failure reported by the database
    Conversion,     // a text that should be a number or a date is not
    InvalidInput,   // a value the user gave is not acceptable (option, date, unit, command line)
    Refused,        // a statement refused for its inputs (the journal does not reach the end month)
    Session,        // the session handed over by the suite is refused
    Unauthorized,   // the installation's or the user's right refuses the action (publication)
    Output,         // a file, device or stream could not be written
    Internal,       // anything else: a fault of the program
};

// Short Portuguese name of a category, for logs and diagnostics.
QString categoryName(ErrorCategory category);

class Error : public std::runtime_error {
public:
    Error(ErrorCategory category, const QString& message)
        : std::runtime_error(message.toStdString()), category_(category), message_(message)
    {}

    ErrorCategory category() const { return category_; }
    // Portuguese text meant to be shown to the user as it is.
    const QString& message() const { return message_; }
    // The words of the library or engine the message was made from, for whoever asks
    // for details; empty when the message is the original.
    const QString& detail() const { return detail_; }
    void setDetail(const QString& detail) { detail_ = detail; }

private:
    ErrorCategory category_;
    QString message_;
    QString detail_;
};

// A text that should have been a number or a date: one type for every layer, shown
// under the "Data ou Número Inválido." heading.
class ConversionError : public Error {
public:
    explicit ConversionError(const QString& message) : Error(ErrorCategory::Conversion, message) {}
};

}  // namespace velmora
