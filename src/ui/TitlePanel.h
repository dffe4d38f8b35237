#pragma once
// The suite's title panel: white bold text on the teal band at the top of its forms.

class QLabel;

namespace velmora::ui {

// Styles `label` as a title panel; `scale` enlarges its font.
void styleTitlePanel(QLabel* label, double scale = 1.0);

}  // namespace velmora::ui
