// A check box whose caption wraps onto further lines inside its height, as the main
// window's narrow "Merge previous session" box needs.
#pragma once

#include <QCheckBox>

namespace wk {

class WrappedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    // Grows the box downwards until its wrapped caption fits; never shrinks it.
    void growToFit();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;
};

}  // namespace wk
