// The arithmetic of the reminder stack: where each reminder window stands and how the
// others move when one opens, folds to its header strip or leaves. Plain numbers, so the
// window manager only copies the results onto its windows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace sorvex {

inline constexpr int HintFullHeight = 145;     // a shown reminder
inline constexpr int HintCollapsedHeight = 25; // its header strip
inline constexpr int HintRightMargin = 18;     // from the work area's right edge
inline constexpr std::size_t HintTextBytes = 255;

// One window of the stack: its top edge and its current height.
struct THintSlot {
    int Top = 0;
    int Height = 0;
};

// The stack, oldest (lowest on the screen) first.
using THintSlots = std::vector<THintSlot>;

// Where a new reminder's top starts before it opens: the work area's bottom edge less the
// heights of every window in the stack.
int NextHintTop(int workAreaBottom, const THintSlots& stack);

// A reminder's left edge: its right edge 18 pixels inside the work area's right edge.
int HintLeft(int workAreaRight, int windowWidth);

// Opens the window at index: it moves up by the full height and takes it, and every
// window after it moves up by the same.
void ExpandHint(THintSlots& stack, std::size_t index);

// Folds the window at index to its header strip; every window after it drops by the
// difference (120).
void CollapseHint(THintSlots& stack, std::size_t index);

// Takes the (already folded) window at index out of the stack; every window that followed
// it drops by the header strip's height (25).
void RemoveHint(THintSlots& stack, std::size_t index);

// The mouse rule of a reminder's timer: the cursor lies strictly inside the window's
// rectangle (its edges do not count).
bool CursorInsideHint(int x, int y, int left, int top, int width, int height);

// A reminder text as the window keeps it: cut after its 255th byte in GBK, the code page
// the texts were measured in, but never inside a character (a character that would not
// fit whole is left out).
std::string CutHintText(std::string_view text);

} // namespace sorvex
