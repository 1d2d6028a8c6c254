/*
 * Builds the fold window's text from the folded count.
 */
#include "core/reminders/hint_fold.h"

namespace sorvex {

std::string HintFold::Text() const {
    return "另有 " + std::to_string(folded_) + " 条提醒，点此查看“历史提醒”";
}

} // namespace sorvex
