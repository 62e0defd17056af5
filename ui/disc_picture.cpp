#include "ui/disc_picture.h"

#include <QPainter>

#include <algorithm>

namespace wk {

using check::AreaKind;

namespace {

struct KindLook {
    AreaKind kind;
    QRgb colour;
    const char* caption;
};
constexpr KindLook kLooks[] = {
    {AreaKind::LeadIn, 0xFF5B6770, "Lead-in"},     {AreaKind::LeadOut, 0xFF9AA5AD, "Lead-out"},
    {AreaKind::AudioTrack, 0xFF2E9E4F, "Audio"},   {AreaKind::DataTrack, 0xFF2F6FD0, "Data"},
    {AreaKind::Free, 0xFFF1F1EC, "Free"},          {AreaKind::Overflow, 0xFFD23A2A, "Past 80 minutes"},
};

void Paint(QPainter& p, const check::DiscLayout& layout, int width, int height) {
    p.fillRect(0, 0, width, height, Qt::white);
    // The areas in order, overflow last so that it lies over what runs past the end.
    for (const check::Area& area : layout.areas) {
        const int left = ColumnOf(layout, area.first, width);
        const int right = std::max(left + 1, ColumnOf(layout, area.first + area.count, width));
        const int top = area.kind == AreaKind::Overflow ? kBarTop + kBarHeight / 2 : kBarTop;
        const int rows = area.kind == AreaKind::Overflow ? kBarHeight - kBarHeight / 2 : kBarHeight;
        p.fillRect(left, top, right - left, rows, AreaColour(area.kind));
    }
    // Start sectors under the tracks, in two rows so that close tracks stay readable.
    p.setPen(Qt::black);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    int row = 0;
    for (const check::Area& area : layout.areas) {
        if (area.track == 0) continue;
        const int x = ColumnOf(layout, area.first, width);
        const int y = kBarTop + kBarHeight + 2;
        p.drawLine(x, y, x, y + 4 + row * 13);
        p.drawText(QPoint(std::min(x + 2, width - 40), y + 14 + row * 13), QString::fromStdString(area.label));
        row = 1 - row;
    }
    // The legend.
    int x = 4;
    const int y = height - 16;
    for (const KindLook& look : kLooks) {
        const QString caption = look.kind == AreaKind::Overflow && !check::EndsAtEightyMinutes(layout)
                                    ? QStringLiteral("Past the disc's end")
                                    : QString::fromLatin1(look.caption);
        p.fillRect(x, y, 12, 12, QColor::fromRgb(look.colour));
        p.drawRect(x, y, 12, 12);
        p.drawText(QPoint(x + 16, y + 11), caption);
        x += 16 + p.fontMetrics().horizontalAdvance(caption) + 14;
    }
}

}  // namespace

QColor AreaColour(AreaKind kind) {
    for (const KindLook& look : kLooks)
        if (look.kind == kind) return QColor::fromRgb(look.colour);
    return Qt::black;
}

int ColumnOf(const check::DiscLayout& layout, std::int64_t sector, int width) {
    const std::int64_t span = std::max<std::int64_t>(1, layout.end - layout.first);
    return static_cast<int>((sector - layout.first) * width / span);
}

QImage RenderDiscPicture(const check::DiscLayout& layout, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    Paint(painter, layout, width, height);
    return image;
}

DiscPicture::DiscPicture(check::DiscLayout layout, QWidget* parent) : QWidget(parent), layout_(std::move(layout)) {
    setFixedSize(kPictureWidth, kPictureHeight);
}

void DiscPicture::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter, layout_, width(), height());
}

}  // namespace wk
