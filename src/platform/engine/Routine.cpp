#include "platform/engine/Routine.h"

#include <exception>
#include <string>

#include "platform/engine/Log.h"

namespace vx {

// Nothing throws across the frame loop: a routine that throws ends with an error line.
void Routine::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log::error(std::string("Routine ended by an exception: ") + e.what());
    } catch (...) {
        log::error("Routine ended by an exception");
    }
}

}  // namespace vx
