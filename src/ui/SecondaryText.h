#pragma once

#include <QPalette>
#include <QWidget>

namespace pallimar {

// Text that reads as secondary and still meets 4.5:1 against the window: the text colour a quarter
// of the way towards the background. The palette's placeholder grey falls short of that (about
// 3.9:1 on Fusion’s light window).
inline void useSecondaryText(QWidget* widget) {
    QPalette palette = widget->palette();
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    const auto mix = [](int a, int b) { return (3 * a + b) / 4; };
    palette.setColor(QPalette::WindowText,
                     QColor(mix(text.red(), window.red()), mix(text.green(), window.green()),
                            mix(text.blue(), window.blue())));
    widget->setPalette(palette);
}

} // namespace pallimar
