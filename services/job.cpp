#include "services/job.h"

#include <new>
#include <system_error>

namespace wk {

StepOutcome Attempt(std::string_view procedure, std::string_view module, const std::function<void()>& body) {
    auto failure = [&](RuntimeError error) {
        return StepFailure{std::string(procedure), std::string(module), std::move(error)};
    };
    try {
        body();
        return std::nullopt;
    } catch (const RuntimeError& error) {
        return failure(error);
    } catch (const std::system_error& error) {
        return failure(systemError(error.code().value()));
    } catch (const std::bad_alloc&) {
        return failure(programError(errOutOfMemory));
    }
}

bool ShowFailure(UserInteraction& ui, const StepOutcome& outcome) {
    if (!outcome) return false;
    ui.message(MessageKind::Error, outcome->report());
    return true;
}

}  // namespace wk
