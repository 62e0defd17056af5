// Draws Wyvernkiln's own licence-screen logo, the program's icon beside its name, and
// makes it into an MR logo through the importer, so that the logo folder is never
// empty. Run at build time: make_default_logo ICON.svg OUTPUT.mr
#include "fileio/safe_file.h"
#include "selfboot/png/png_logo.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: make_default_logo ICON.svg OUTPUT.mr\n", stderr);
        return 2;
    }
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QSvgRenderer icon(QString::fromLocal8Bit(argv[1]));
    if (!icon.isValid()) {
        std::fprintf(stderr, "make_default_logo: %s is not a picture\n", argv[1]);
        return 1;
    }
    QImage picture(320, 90, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    icon.render(&painter, QRectF(5, 5, 80, 80));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setBold(true);
    font.setPixelSize(40);
    const QString name = QStringLiteral("Wyvernkiln");
    while (font.pixelSize() > 10 && QFontMetrics(font).horizontalAdvance(name) > 220) font.setPixelSize(font.pixelSize() - 2);
    painter.setFont(font);
    painter.setPen(QColor(0x3A, 0x2A, 0x5C));
    painter.drawText(QRect(95, 0, 225, 90), Qt::AlignLeft | Qt::AlignVCenter, name);
    painter.end();
    try {
        const wk::logo::Imported logo = wk::logo::FromPicture(picture);
        if (const int error = fileio::WriteWholeFile(argv[2], {logo.file})) {
            std::fprintf(stderr, "make_default_logo: %s: %s\n", argv[2], std::strerror(error));
            return 1;
        }
    } catch (const wk::mr::FormatError& error) {
        std::fprintf(stderr, "make_default_logo: %s\n", error.what());
        return 1;
    }
    return 0;
}
