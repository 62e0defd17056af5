#include "ui/check_dialog.h"

#include "ui/disc_picture.h"
#include "ui/qt_interaction.h"
#include "fileio/safe_file.h"

#include <QBuffer>
#include <QDialogButtonBox>
#include <QLabel>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace wk {

using check::Severity;
using check::Topic;

namespace {

// Where a finding stands in the window: faults, then the warnings that decide most
// burns (the blank, the speed, the late consoles), then the other warnings, then the
// rest; the report's own order within each.
int Rank(const check::Finding& f) {
    if (f.severity == Severity::Fault) return 0;
    if (f.severity == Severity::Info) return 5;
    switch (f.topic) {
    case Topic::Blank:
    case Topic::BlankRewritable: return 1;
    case Topic::SpeedHigh:
    case Topic::DriveSpeedHigh: return 2;
    case Topic::LateConsoles: return 3;
    default: return 4;
    }
}

}  // namespace

std::vector<const check::Finding*> InReadingOrder(const check::Report& report) {
    std::vector<const check::Finding*> order;
    for (const check::Finding& f : report.findings) order.push_back(&f);
    std::stable_sort(order.begin(), order.end(),
                     [](const check::Finding* a, const check::Finding* b) { return Rank(*a) < Rank(*b); });
    return order;
}

CheckDialog::CheckDialog(check::Report report, bool beforeBurn, QWidget* parent)
    : QDialog(parent), report_(std::move(report)) {
    setWindowTitle("Disc check");
    setObjectName("frmCheckDisc");
    auto* layout = new QVBoxLayout(this);

    auto* subject = new QLabel(QString::fromStdString(report_.subject), this);
    subject->setObjectName("lblSubject");
    subject->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(subject);
    auto* verdict = new QLabel(QString::fromStdString(report_.Verdict()), this);
    verdict->setObjectName("lblVerdict");
    QFont bold = verdict->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.2);
    verdict->setFont(bold);
    verdict->setWordWrap(true);
    layout->addWidget(verdict);

    // Every finding is a row of its own, wrapped to the dialog's width and never behind a
    // scroll bar: a pre-burn report fits a 1024 x 768 screen whole.
    auto* findings = new QWidget(this);
    findings->setObjectName("lstFindings");
    auto* rows = new QVBoxLayout(findings);
    rows->setContentsMargins(0, 0, 0, 0);
    const int iconSize = style()->pixelMetric(QStyle::PM_SmallIconSize);
    for (const check::Finding* f : InReadingOrder(report_)) {
        const QStyle::StandardPixmap icon = f->severity == Severity::Fault     ? QStyle::SP_MessageBoxCritical
                                            : f->severity == Severity::Warning ? QStyle::SP_MessageBoxWarning
                                                                               : QStyle::SP_MessageBoxInformation;
        auto* row = new QHBoxLayout;
        auto* mark = new QLabel(findings);
        mark->setPixmap(style()->standardIcon(icon).pixmap(iconSize, iconSize));
        mark->setAlignment(Qt::AlignTop);
        row->addWidget(mark);
        auto* text = new QLabel(QString::fromStdString(f->text), findings);
        text->setObjectName("finding");
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        row->addWidget(text, 1);
        rows->addLayout(row);
    }
    layout->addWidget(findings);
    layout->addStretch(1);

    auto* picture = new DiscPicture(report_.layout, this);
    picture->setObjectName("picDisc");
    layout->addWidget(picture);

    auto* buttons = new QDialogButtonBox(this);
    buttons->setObjectName("buttons");
    QPushButton* save = buttons->addButton("Save picture...", QDialogButtonBox::ActionRole);
    save->setObjectName("cmdSavePicture");
    // Enter never saves a picture: it stays with Burn or Close, also after a save.
    save->setAutoDefault(false);
    connect(save, &QPushButton::clicked, this, &CheckDialog::saveClicked);
    if (beforeBurn) {
        QPushButton* burn = buttons->addButton("Burn", QDialogButtonBox::AcceptRole);
        burn->setObjectName("cmdBurn");
        QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
        cancel->setObjectName("cmdCancel");
        // Only "should boot" is accepted by Enter; any doubt is burned on purpose.
        QPushButton* chosen = report_.ShouldBoot() ? burn : cancel;
        for (QPushButton* b : {burn, cancel}) {
            b->setDefault(b == chosen);
            b->setAutoDefault(b == chosen);
        }
    } else {
        QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
        close->setObjectName("cmdClose");
        close->setDefault(true);
    }
    for (QPushButton* button : buttons->findChildren<QPushButton*>())
        if (button->isDefault()) defaultButton_ = button;
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool CheckDialog::savePicture(const QString& path) const {
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!RenderDiscPicture(report_.layout).save(&buffer, "PNG")) return false;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(png.constData());
    return fileio::WriteWholeFile(path.toStdString(), {std::span(bytes, static_cast<std::size_t>(png.size()))}) == 0;
}

// The save dialog of the jobs' output names: a name without an extension gets ".png",
// and the question about replacing a file concerns the file that is written.
void CheckDialog::saveClicked() {
    QtInteraction dialogs(this);
    const std::string path = dialogs.chooseSaveFile({"PNG pictures (*.png)|*.png|", "disc.png", "png", true});
    if (!path.empty()) savePicture(QString::fromLocal8Bit(path));
    if (defaultButton_) {
        defaultButton_->setDefault(true);
        defaultButton_->setFocus();
    }
}

}  // namespace wk
