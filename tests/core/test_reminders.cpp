#include "core/reminders/hint_history.h"
#include "core/reminders/hint_stack.h"
#include "core/support/date_time.h"
#include "core/support/gbk.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

// A 1280 x 800 screen with a 40-pixel taskbar along the bottom: the work area ends at 760.
constexpr int WorkBottom = 760;
constexpr int WorkRight = 1280;

// Pops a reminder the way the manager does: its top starts at NextHintTop, it joins the
// stack with height 0, then opens.
void Pop(THintSlots& stack) {
    const int top = NextHintTop(WorkBottom, stack);
    stack.push_back(THintSlot{top, 0});
    ExpandHint(stack, stack.size() - 1);
}

// Closes the window at index the way the manager does: fold, then leave the stack.
void Close(THintSlots& stack, std::size_t index) {
    CollapseHint(stack, index);
    RemoveHint(stack, index);
}

std::vector<int> Tops(const THintSlots& stack) {
    std::vector<int> tops;
    for (const auto& s : stack)
        tops.push_back(s.Top);
    return tops;
}

TEST(HintStack, StacksUpwardsFromTheWorkAreaBottom) {
    THintSlots stack;
    Pop(stack);
    // The first stands with its bottom edge on the taskbar's top edge.
    EXPECT_EQ(stack[0].Top + stack[0].Height, WorkBottom);
    EXPECT_EQ(stack[0].Height, 145);
    EXPECT_EQ(HintLeft(WorkRight, 199), 1280 - 199 - 18);
    Pop(stack);
    // The second directly above the first.
    EXPECT_EQ(stack[1].Top + stack[1].Height, stack[0].Top);
    EXPECT_EQ(Tops(stack), (std::vector<int>{615, 470}));
    // No limit: past the top of the work area they go on upwards.
    for (int i = 0; i < 5; ++i)
        Pop(stack);
    EXPECT_EQ(stack.back().Top, WorkBottom - 7 * 145);
    EXPECT_LT(stack.back().Top, 0);
}

TEST(HintStack, ClosingDropsOnlyTheWindowsAbove) {
    struct Case {
        const char* rule;
        std::size_t closed;
        std::vector<int> tops; // of the two left
    };
    const Case cases[] = {
        {"closing the lowest drops both others by 145", 0, {615, 470}},
        {"closing the middle drops the top one by 145", 1, {615, 470}},
        {"closing the topmost moves nothing", 2, {615, 470}},
    };
    for (const auto& c : cases) {
        THintSlots stack;
        Pop(stack);
        Pop(stack);
        Pop(stack);
        ASSERT_EQ(Tops(stack), (std::vector<int>{615, 470, 325}));
        Close(stack, c.closed);
        EXPECT_EQ(Tops(stack), c.tops) << c.rule;
        // A new reminder then fills the gap at the top of the stack.
        Pop(stack);
        EXPECT_EQ(stack.back().Top, 325) << c.rule;
    }
}

TEST(HintStack, FoldingAndLeavingAreTwoDrops) {
    THintSlots stack;
    Pop(stack);
    Pop(stack);
    CollapseHint(stack, 0);
    EXPECT_EQ(stack[0].Height, 25);
    EXPECT_EQ(stack[0].Top, 615); // folds to its header strip in place
    EXPECT_EQ(stack[1].Top, 470 + 120);
    RemoveHint(stack, 0);
    EXPECT_EQ(stack[0].Top, 470 + 145);
    // Out-of-range indexes (a window no longer in the stack) change nothing.
    const THintSlots before = stack;
    CollapseHint(stack, 5);
    RemoveHint(stack, 5);
    ExpandHint(stack, 5);
    EXPECT_EQ(Tops(stack), Tops(before));
}

TEST(HintStack, MouseRestsStrictlyInside) {
    struct Case {
        int x, y;
        bool inside;
    };
    // A window at 100,200 of 199 x 145.
    const Case cases[] = {
        {150, 250, true},  {101, 201, true},  {298, 344, true}, // inside, next to the edges
        {100, 250, false}, {150, 200, false},                   // on the left and top edges
        {299, 250, false}, {150, 345, false},                   // on the right and bottom edges
        {50, 50, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CursorInsideHint(c.x, c.y, 100, 200, 199, 145), c.inside) << c.x << "," << c.y;
}

TEST(HintText, CutAfter255GbkBytesOnACharacterBoundary) {
    const std::string han = "排"; // two GBK bytes
    struct Case {
        const char* rule;
        std::string text;
        std::size_t gbkBytes;
    };
    const Case cases[] = {
        {"short text stays whole", "亲，搜索完成", Utf8ToGbk("亲，搜索完成").size()},
        {"ASCII is cut after byte 255", std::string(300, 'a'), 255},
        {"a character across byte 255 is left out",
         "ab" +
             [&] {
                 std::string s;
                 for (int i = 0; i < 200; ++i)
                     s += han;
                 return s;
             }(),
         254},
        {"exactly 255 bytes stays whole",
         std::string(1, 'b') +
             [&] {
                 std::string s;
                 for (int i = 0; i < 127; ++i)
                     s += han;
                 return s;
             }(),
         255},
        {"a four-byte character is measured as four", std::string(252, 'c') + "\xF0\x9F\x98\x80",
         252},
    };
    for (const auto& c : cases) {
        const std::string cut = CutHintText(c.text);
        EXPECT_EQ(Utf8ToGbk(cut).size(), c.gbkBytes) << c.rule;
        EXPECT_EQ(c.text.compare(0, cut.size(), cut), 0) << c.rule;
        EXPECT_EQ(SanitizeUtf8(cut), cut) << c.rule; // never half a character
    }
}

TEST(HintHistory, RowTimeHasNoLeadingZerosInTheTime) {
    struct Case {
        DateTimeParts when;
        const char* text;
    };
    const Case cases[] = {
        {{2014, 11, 17, 9, 5, 3, 0}, "2014-11-17 9:5:3"},
        {{2014, 1, 2, 0, 0, 0, 999}, "2014-01-02 0:0:0"},
        {{2026, 12, 31, 23, 59, 59, 0}, "2026-12-31 23:59:59"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HintHistoryTime(c.when), c.text);
    const THintHistoryRow row = MakeHintHistoryRow("搜索结果提醒", "正文", cases[0].when);
    EXPECT_EQ(row.Title, "搜索结果提醒");
    EXPECT_EQ(row.Text, "正文");
    EXPECT_EQ(row.Time, "2014-11-17 9:5:3");
    EXPECT_EQ(row.Status, "已读");
}

TEST(StartupNotices, DependOnKeywordsAndStartWithTheSystem) {
    const auto noKeywords = StartupNoticeTexts(false, false);
    const auto autoStartOff = StartupNoticeTexts(true, false);
    const auto autoStartOn = StartupNoticeTexts(true, true);
    ASSERT_EQ(noKeywords.size(), 1u);
    EXPECT_EQ(StartupNoticeTexts(false, true), noKeywords); // stops after the first notice
    ASSERT_EQ(autoStartOff.size(), 2u);
    ASSERT_EQ(autoStartOn.size(), 1u);
    EXPECT_EQ(autoStartOff[1], autoStartOn[0]); // the closing notice comes last
    EXPECT_NE(noKeywords[0], autoStartOn[0]);
    EXPECT_NE(autoStartOff[0], autoStartOn[0]);
    EXPECT_NE(autoStartOff[0].find("开机自动启动"), std::string::npos);
    for (const auto& text : {noKeywords[0], autoStartOff[0], autoStartOff[1]})
        EXPECT_EQ(CutHintText(text), text) << "fits a reminder whole: " << text;
}

} // namespace
} // namespace sorvex
