// The burn-speed box: an editable list of speeds, the fixed ones and those the drive
// offers. The drive is asked when the list first opens rather than at start-up, so that
// only a user who picks a speed waits for the recorder.
#pragma once

#include "pipelines/burner.h"

#include <QComboBox>

#include <functional>
#include <optional>

namespace wk {

class SpeedBox : public QComboBox {
    Q_OBJECT
public:
    // `fixed`: the speeds the list always holds, slowest first.
    SpeedBox(const QStringList& fixed, QWidget* parent);

    // Asked before the list opens. Until it names a drive it is asked at every opening,
    // since a drive may have been plugged in since; after that the list keeps its speeds.
    void setDriveLookup(std::function<std::optional<DriveSpeeds>()> lookup) { lookup_ = std::move(lookup); }

    // The fixed speeds and the drive's, each once, slowest first, the drive's in bold; the
    // box's tooltip names the drive and its speeds. The text in the box stays as it is.
    void showDriveSpeeds(const DriveSpeeds& drive);
    // Why a job would refuse the speed in the box, "" for none: while there is a reason,
    // it is the tooltip in place of the drive's speeds, which come back once it is gone.
    void setProblem(const QString& problem);

    void showPopup() override;

private:
    QStringList fixed_;
    std::function<std::optional<DriveSpeeds>()> lookup_;
    bool driveKnown_ = false;
    QString driveTip_;
    QString problem_;
    void showTip() { setToolTip(problem_.isEmpty() ? driveTip_ : problem_); }
    // Makes the list's current item the one whose text the box shows, so that Enter in
    // the open list keeps that speed; the text stays as it is.
    void selectShownText();
};

}  // namespace wk
