// The command line's view of a job's progress, on standard error: on a terminal one
// line, rewritten in place, with the step, a bar, the share done and the time left;
// otherwise plain lines, one per step and one each time another tenth is done. The
// tools' own output, read for their figures, goes to standard error as it comes when it
// is not a terminal, and stays behind the bar on one.
#pragma once

#include "services/job.h"
#include "services/progress.h"
#include "services/runner.h"

#include <cstdio>
#include <string>

namespace wk::cli {

class ProgressLine : public JobEvents, public ToolWatcher {
public:
    ProgressLine(std::FILE* to, bool terminal) : to_(to), terminal_(terminal) {}

    void step(std::string_view text, int index, int count) override;
    void progress(std::optional<double> percent) override;

    void started(const Command& command, ConsoleWindow window) override;
    void output(std::string_view bytes) override;
    void idle() override {}
    void finished() override;

    // Ends a bar that is drawn, so that other text starts on a line of its own; the next
    // change draws the bar anew below it.
    void endLine();

private:
    void draw();

    std::FILE* to_;
    bool terminal_;
    std::string step_;
    std::optional<double> percent_;
    int tenths_ = -1;  // the last tenth printed as a plain line
    bool drawn_ = false;
    ProgressScanner scanner_;
    StepClock clock_;
};

}  // namespace wk::cli
