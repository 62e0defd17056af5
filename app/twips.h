// The windows' layouts are given in twips: 15 twips make a pixel (rounded to the
// nearest), and Qt scales pixels for high DPI.
#pragma once

#include <QRect>

namespace wk {

inline int px(int twips) { return (twips + 7) / 15; }

inline QRect twipRect(int left, int top, int width, int height) {
    return QRect(px(left), px(top), px(width), px(height));
}

}  // namespace wk
