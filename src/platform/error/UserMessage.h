#pragma once
// What the program shows the user: the desktop program turns it into a message
// box, the command-line tool prints it, and tests read it. It sits with the error
// base so the widgets that show it need nothing of the data modules.

#include <QString>

namespace velmora {

struct UserMessage {
    QString caption;
    QString text;
    enum class Icon { Information, Warning, Error, Question } icon = Icon::Information;

    friend bool operator==(const UserMessage&, const UserMessage&) = default;
};

}  // namespace velmora
