#pragma once
// Which of several default layouts to print with: clicking a name closes the list;
// closing it without a choice (Esc, the window's X) cancels the print.

#include "layouts/LayoutStore.h"

#include <QDialog>

#include <optional>

class QTreeWidget;

namespace velmora::layouts {

class LayoutChooserDialog : public QDialog {
    Q_OBJECT
public:
    explicit LayoutChooserDialog(const std::vector<LayoutRow>& rows, QWidget* parent = nullptr);
    // The chosen row's index in the list given; -1 before a choice.
    int chosen() const { return chosen_; }
    QTreeWidget* list() const { return list_; }

    // Shows the chooser modally and answers the index chosen; none when it was closed.
    static std::optional<std::size_t> choose(const std::vector<LayoutRow>& rows, QWidget* parent);

private:
    QTreeWidget* list_;
    int chosen_ = -1;
};

}  // namespace velmora::layouts
