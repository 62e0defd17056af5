#include "app/wrapped_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>

namespace wk {

void WrappedCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_CheckBox, option);
    option.text = caption;
    const QRect textArea = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, caption);
}

void WrappedCheckBox::growToFit() {
    QStyleOptionButton option;
    initStyleOption(&option);
    const QRect textArea = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, textArea.width(), 10000), Qt::TextWordWrap, text());
    if (needed.height() > height()) resize(width(), needed.height());
}

bool WrappedCheckBox::hitButton(const QPoint& pos) const {
    return rect().contains(pos);
}

}  // namespace wk
