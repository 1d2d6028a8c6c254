/*
 * Computes reminder window positions from plain slot numbers and cuts reminder text to a GBK byte
 * budget.
 */
#include "core/reminders/hint_stack.h"

#include "core/support/gbk.h"

namespace sorvex {

int NextHintTop(int workAreaBottom, const THintSlots& stack) {
    // Stacks upward from the bottom edge: bottom 1040 with slots of 145 and 25 gives 870.
    int top = workAreaBottom;
    for (const THintSlot& slot : stack)
        top -= slot.Height;
    return top;
}

int HintLeft(int workAreaRight, int windowWidth) {
    // Right edge 1920 and width 250 give 1920 - 250 - 18 = 1652.
    return workAreaRight - windowWidth - HintRightMargin;
}

void ExpandHint(THintSlots& stack, std::size_t index) {
    // An index past the end changes nothing; the same holds in the functions below.
    if (index >= stack.size()) return;
    stack[index].Top -= HintFullHeight;
    stack[index].Height = HintFullHeight;
    for (std::size_t i = index + 1; i < stack.size(); ++i)
        stack[i].Top -= HintFullHeight;
}

void CollapseHint(THintSlots& stack, std::size_t index) {
    if (index >= stack.size()) return;
    // Top stays where it is, so the strip remains at the full window's top edge.
    stack[index].Height = HintCollapsedHeight;
    for (std::size_t i = index + 1; i < stack.size(); ++i)
        stack[i].Top += HintFullHeight - HintCollapsedHeight;
}

void RemoveHint(THintSlots& stack, std::size_t index) {
    if (index >= stack.size()) return;
    stack.erase(stack.begin() + static_cast<std::ptrdiff_t>(index));
    // The drop is the strip height of 25, which matches the rule that only folded windows are
    // removed.
    for (std::size_t i = index; i < stack.size(); ++i)
        stack[i].Top += HintCollapsedHeight;
}

bool CursorInsideHint(int x, int y, int left, int top, int width, int height) {
    return left < x && x < left + width && top < y && y < top + height;
}

std::string CutHintText(std::string_view text) {
    const std::string clean = SanitizeUtf8(text);
    std::size_t bytes = 0;
    std::size_t at = 0;
    while (at < clean.size()) {
        const auto lead = static_cast<unsigned char>(clean[at]);
        // The byte length comes from the UTF-8 lead byte: below 0x80 is 1, 0xF0 and up is 4, 0xE0
        // and up is 3, and anything else is 2.
        const std::size_t len = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        // ASCII is one GBK byte; anything else is measured by its GBK form (2 or 4 bytes).
        const std::size_t gbk = len == 1 ? 1 : Utf8ToGbk(clean.substr(at, len)).size();
        // Stops before a character that would pass the budget: with 254 GBK bytes used, a 2-byte
        // character makes 256, so the text ends before it.
        if (bytes + gbk > HintTextBytes) break;
        bytes += gbk;
        at += len;
    }
    return clean.substr(0, at);
}

} // namespace sorvex
