#include "app/speed_box.h"

#include <QApplication>

#include <algorithm>

namespace wk {

SpeedBox::SpeedBox(const QStringList& fixed, QWidget* parent) : QComboBox(parent), fixed_(fixed) {
    addItems(fixed_);
}

void SpeedBox::showDriveSpeeds(const DriveSpeeds& drive) {
    std::vector<int> speeds(drive.speeds);
    for (const QString& s : fixed_) speeds.push_back(s.toInt());
    std::sort(speeds.begin(), speeds.end());
    speeds.erase(std::unique(speeds.begin(), speeds.end()), speeds.end());

    const QString text = currentText();
    const bool wasBlocked = blockSignals(true);
    clear();
    QStringList offered;
    for (const int speed : speeds) {
        addItem(QString::number(speed));
        if (std::find(drive.speeds.begin(), drive.speeds.end(), speed) == drive.speeds.end()) continue;
        QFont bold = font();
        bold.setBold(true);
        setItemData(count() - 1, bold, Qt::FontRole);
        offered << QString::number(speed) + "x";
    }
    setEditText(text);
    blockSignals(wasBlocked);

    const QString name = drive.identification.empty() ? QString::fromStdString(drive.device)
                                                       : QString::fromStdString(drive.identification).simplified();
    const QString last = offered.takeLast();
    driveTip_ = QStringLiteral("The drive %1 writes at %2.")
                    .arg(name, offered.isEmpty() ? last : offered.join(", ") + " and " + last);
    showTip();
    driveKnown_ = true;
}

void SpeedBox::setProblem(const QString& problem) {
    problem_ = problem;
    showTip();
}

void SpeedBox::selectShownText() {
    const QString text = currentText();
    const bool wasBlocked = blockSignals(true);
    if (const int at = findText(text); at >= 0) setCurrentIndex(at);
    setEditText(text);
    blockSignals(wasBlocked);
}

void SpeedBox::showPopup() {
    if (!driveKnown_ && lookup_) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        const std::optional<DriveSpeeds> drive = lookup_();
        QApplication::restoreOverrideCursor();
        if (drive) showDriveSpeeds(*drive);
    }
    selectShownText();
    QComboBox::showPopup();
}

}  // namespace wk
