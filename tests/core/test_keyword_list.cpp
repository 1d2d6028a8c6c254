/*
 * Tests KeywordList, which reads the KeyWords table of a RankStore and fills the IM-name, keyword
 * and page boxes of a MemoryKeywordView, along with run.PageLimit. Loading skips rows whose Status
 * is not 0, merges names and keywords that differ only in letter case, and selects the first name
 * or any typed text that is still listed. SavePair trims and lowercases before it inserts or
 * updates, while DeletePair matches the box texts exactly. The fixture opens the store in SetUp.
 * AddRow and Rows bypass KeywordList, so tests can store rows it would never write and check
 * exactly what it wrote.
 */
#include "core/search/keyword_list.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

using Items = std::vector<std::string>;

class KeywordListTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(store.OpenRankStore()) << store.OpenError(); }

    // Raw SQL keeps case, blanks and negative counts as given; a Status of 0 is the value loading
    // treats as active.
    void AddRow(const std::string& user, const std::string& key, int maxPage, int status = 0) {
        auto st = store.Recording().Prepare(
            "insert into KeyWords(UserName, KeyWord, MaxPage, Status) values(?,?,?,?)");
        st.Bind(1, user).Bind(2, key).Bind(3, maxPage).Bind(4, status);
        st.Run();
    }

    struct Row {
        std::string UserName, KeyWord;
        int MaxPage, Status;
        bool operator==(const Row&) const = default;
    };
    // Ordered by Idx, which keeps insertion order, so a save that updates a row leaves it in place
    // instead of appending a new one.
    std::vector<Row> Rows() {
        auto st = store.Recording().Prepare(
            "select UserName, KeyWord, MaxPage, Status from KeyWords order by Idx");
        std::vector<Row> rows;
        while (st.Step()) {
            rows.push_back({st.ColumnText(0), st.ColumnText(1), st.ColumnInt(2), st.ColumnInt(3)});
        }
        return rows;
    }

    test::TempDir dir;
    RankStore store{dir.path()};
    MemoryKeywordView view;
    TRunState run;
    // Holds the store, view and run declared above it, so it must stay the last member.
    KeywordList list{store, view, run};
};

TEST_F(KeywordListTest, EmptyTableShowsTheDefaultsAndKeepsThePageLimit) {
    list.LoadKeywordList();
    EXPECT_EQ(view.wangWang.Text(), KeywordList::kDefaultUserName);
    EXPECT_TRUE(view.wangWang.Items().empty());
    EXPECT_EQ(view.keyWord.Text(), "手卷钢琴");
    EXPECT_TRUE(view.keyWord.Items().empty());
    EXPECT_EQ(view.maxPage.ItemIndex(), 0);
    // With no rows, loading leaves the page limit at its initial 0.
    EXPECT_EQ(run.PageLimit, 0);
}

TEST_F(KeywordListTest, LoadBuildsTheListsFromActiveRows) {
    AddRow("abc", "shoes", 5);
    AddRow("xyz", "hats", 2);
    // This row merges with "abc" and "hats". The lists keep the first spelling, while the info
    // entries take this row's spelling and page count.
    AddRow("ABC", "Hats", 9);     // same names in another letter case
    AddRow("abc", "socks", 3, 1); // inactive
    AddRow("", "gloves", 4);      // a keyword without an IM name adds only the keyword
    AddRow("xyz", "", 8);         // an IM name without a keyword
    list.LoadKeywordList();

    // Keywords appear in row order: the inactive "socks" is left out, and "gloves" is kept even
    // though its row has no name.
    EXPECT_EQ(list.AllKeyWords(), (Items{"shoes", "hats", "gloves"}));
    // The empty name from the "gloves" row is not listed.
    EXPECT_EQ(list.AllUserNames(), (Items{"abc", "xyz"}));
    ASSERT_EQ(list.KeyWordInfos().size(), 3u);
    const auto& hats = list.KeyWordInfos()[1];
    EXPECT_EQ(hats.KeyWord, "Hats"); // the last row's spelling
    EXPECT_EQ(hats.MaxPage, 9);
    EXPECT_EQ(hats.Count, 2);
    // "gloves" has a count of 0 because its only row has no name.
    EXPECT_EQ(list.KeyWordInfos()[2].Count, 0);
    ASSERT_EQ(list.UserInfos().size(), 2u);
    EXPECT_EQ(list.UserInfos()[0].UserName, "ABC");
    // "abc" counts shoes and Hats; "xyz" counts hats and the empty keyword, whose page count of 8
    // is Items[1].
    EXPECT_EQ(list.UserInfos()[0].Count, 2);
    EXPECT_EQ(list.UserInfos()[1].Count, 2);
    EXPECT_EQ(list.UserInfos()[1].Items[1].MaxPage, 8);

    // The first IM name is selected and its keywords fill the keyword box.
    EXPECT_EQ(view.wangWang.Items(), (Items{"abc", "xyz"}));
    EXPECT_EQ(view.wangWang.Text(), "abc");
    // The keyword items of the merged name keep each row's own spelling, so "Hats" comes from the
    // "ABC" row.
    EXPECT_EQ(view.keyWord.Items(), (Items{"shoes", "Hats"}));
    EXPECT_EQ(view.keyWord.Text(), "shoes");
    // 5 is the page count of the selected pair, abc with shoes.
    EXPECT_EQ(run.PageLimit, 5);

    // Texts typed before a reload stay selected when they are still listed.
    view.wangWang.SetText("XYZ");
    view.keyWord.SetText("HATS");
    list.LoadKeywordList();
    // The typed "XYZ" is replaced by the listed spelling. The keyword box lists only "hats",
    // without xyz's empty keyword, and the limit becomes that row's 2.
    EXPECT_EQ(view.wangWang.Text(), "xyz");
    EXPECT_EQ(view.keyWord.Items(), (Items{"hats"}));
    EXPECT_EQ(view.keyWord.Text(), "hats");
    EXPECT_EQ(run.PageLimit, 2);
}

TEST_F(KeywordListTest, SavingTrimsLowerCasesAndUpdatesTheSameRow) {
    view.wangWang.SetText(" ABC ");
    view.keyWord.SetText("Shoes");
    ASSERT_TRUE(list.SavePair());
    // MaxPage 0 comes from the untouched page box, and Status 0 marks the row active.
    EXPECT_EQ(Rows(), (std::vector<Row>{{"abc", "shoes", 0, 0}}));
    {
        auto st = store.Recording().Prepare(
            "select rev1, rev2, typeof(rev2), length(DateTime), Account is null from KeyWords");
        ASSERT_TRUE(st.Step());
        EXPECT_EQ(st.ColumnInt(0), 0);
        EXPECT_EQ(st.ColumnText(1), "");
        EXPECT_EQ(st.ColumnText(2), "text");
        // DateTime is written as text of 23 characters; Account is left null.
        EXPECT_EQ(st.ColumnInt(3), 23);
        EXPECT_EQ(st.ColumnInt(4), 1);
    }
    EXPECT_EQ(list.AllUserNames(), (Items{"abc"}));

    // Saved again with another page count, after the row was made inactive.
    store.Recording().Exec("update KeyWords set Status = 2");
    view.wangWang.SetText("abc");
    view.keyWord.SetText(" shoes");
    view.maxPage.SetText("15");
    ASSERT_TRUE(list.SavePair());
    EXPECT_EQ(Rows(), (std::vector<Row>{{"abc", "shoes", 15, 0}}));
    EXPECT_EQ(run.PageLimit, 15);
}

TEST_F(KeywordListTest, SavingAnEmptyBoxShowsTheMessageAndWritesNothing) {
    struct Case {
        const char* rule;
        const char* user;
        const char* key;
        bool saved;
    };
    // Each case starts from an empty table and no errors. A refused save must show exactly one
    // message and leave the table empty.
    const Case cases[] = {
        {"empty_im_name", "", "shoes", false},
        {"empty_keyword", "abc", "", false},
        // Only the untrimmed texts are tested, so blanks pass and store an empty value.
        {"blank_im_name_passes", "  ", "shoes", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        store.Recording().Exec("delete from KeyWords");
        view.errors.clear();
        view.wangWang.SetText(c.user);
        view.keyWord.SetText(c.key);
        EXPECT_EQ(list.SavePair(), c.saved);
        if (c.saved) {
            EXPECT_TRUE(view.errors.empty());
            // "  " passed the emptiness check and was then trimmed to an empty name before being
            // stored.
            EXPECT_EQ(Rows(), (std::vector<Row>{{"", "shoes", 0, 0}}));
        } else {
            EXPECT_EQ(view.errors, (Items{"亲，要搜索的关键字和旺旺名不能为空！"}));
            EXPECT_TRUE(Rows().empty());
        }
    }
}

TEST_F(KeywordListTest, StoredPageCountMissingFromTheBoxIsAdded) {
    AddRow("abc", "shoes", 7);
    list.LoadKeywordList();
    // The stored 7 is expected after every standard item, so loading appends a count the box does
    // not already list.
    auto items = KeywordList::MaxPageItems();
    items.push_back("7");
    EXPECT_EQ(view.maxPage.Items(), items);
    EXPECT_EQ(view.maxPage.Text(), "7");
    EXPECT_EQ(run.PageLimit, 7);
    // Selecting it again does not add it twice.
    list.KeyWordChosen();
    EXPECT_EQ(view.maxPage.Items().size(), items.size());
}

// A limit below 0 (an older command line stored what it was given) would search no page:
// it counts as no limit, as it already does when every name's count is taken.
TEST_F(KeywordListTest, StoredNegativePageCountMeansTheMaximum) {
    // Both lookup paths, the name in the box and all names, are checked with the same negative
    // count.
    AddRow("abc", "shoes", -5);
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "all names" : "the name in the box");
        view.allWangWang = all;
        list.LoadKeywordList();
        EXPECT_EQ(view.maxPage.Items(), KeywordList::MaxPageItems());
        EXPECT_EQ(view.maxPage.Text(), "最大值");
        // The box keeps its standard items and shows the maximum text, and the limit becomes 100.
        EXPECT_EQ(run.PageLimit, 100);
    }
}

TEST_F(KeywordListTest, PageCountOfAKeywordMonitoredByTwoNames) {
    AddRow("abc", "shoes", 5);
    AddRow("xyz", "shoes", 30);
    list.LoadKeywordList();
    struct Case {
        const char* rule;
        bool all;
        const char* user;
        int pageLimit;
    };
    const Case cases[] = {
        {"all_names_takes_the_largest", true, "abc", 30},
        {"own_count_of_the_name_in_the_box", false, "abc", 5},
        {"other_name", false, "xyz", 30},
        // The record match is exact: another letter case finds no count, so no limit.
        {"letter_case_counts_for_the_record", false, "ABC", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        view.allWangWang = c.all;
        view.wangWang.SetText(c.user);
        view.keyWord.SetText("shoes");
        list.KeyWordChosen();
        EXPECT_EQ(run.PageLimit, c.pageLimit);
    }
}

TEST_F(KeywordListTest, UnknownNamesAndKeywordsLeaveTheirBoxesAlone) {
    AddRow("abc", "shoes", 5);
    list.LoadKeywordList();
    ASSERT_EQ(run.PageLimit, 5);

    view.wangWang.SetText("nobody");
    // An unknown name clears the keyword items and the selection but keeps the typed "shoes".
    list.UserNameChosen();
    EXPECT_TRUE(view.keyWord.Items().empty());
    EXPECT_EQ(view.keyWord.Text(), "shoes");
    EXPECT_EQ(view.keyWord.ItemIndex(), -1);

    view.maxPage.SetItemIndex(3);
    run.PageLimit = 42;
    view.keyWord.SetText("unknown");
    // An unknown keyword leaves both the page box position and the page limit untouched; 42 is a
    // sentinel to prove that.
    list.KeyWordChosen();
    EXPECT_EQ(view.maxPage.ItemIndex(), 3);
    EXPECT_EQ(run.PageLimit, 42);
}

// Item texts are "0", "2", …, "44", except position 0, which holds the maximum text, and position
// 4, which holds "four".
TEST_F(KeywordListTest, PageLimitFollowsTheSelectedPosition) {
    Items items;
    for (int i = 0; i < 23; ++i)
        items.push_back(std::to_string(i * 2));
    items[0] = "最大值";
    items[4] = "four";
    view.maxPage.SetItems(items);
    struct Case {
        int index;
        int pageLimit;
    };
    // Positions -1 and 0 give 100, and 1 and 20 give their texts 2 and 40. Position 4 ("four")
    // gives 5, and 21 and 22 give 10 even though their texts read 42 and 44.
    const Case cases[] = {{-1, 100}, {0, 100}, {1, 2}, {4, 5}, {20, 40}, {21, 10}, {22, 10}};
    for (const auto& c : cases) {
        view.maxPage.SetItemIndex(c.index);
        list.PageLimitChosen();
        EXPECT_EQ(run.PageLimit, c.pageLimit) << "position " << c.index;
    }
}

TEST_F(KeywordListTest, DeletingMatchesTheBoxTextsExactly) {
    AddRow("abc", "shoes", 0);
    AddRow(KeywordList::kDefaultUserName, KeywordList::kDefaultKeyWord, 0);

    view.wangWang.SetText("ABC");
    view.keyWord.SetText("shoes");
    list.DeletePair();
    view.wangWang.SetText(" abc");
    view.keyWord.SetText("shoes");
    list.DeletePair();
    // Unlike saving, deleting neither lowercases nor trims, so "ABC" and " abc" remove nothing.
    EXPECT_EQ(Rows().size(), 2u);

    view.wangWang.SetText("abc");
    view.keyWord.SetText("shoes");
    list.DeletePair();
    EXPECT_EQ(Rows(), (std::vector<Row>{
                          {KeywordList::kDefaultUserName, KeywordList::kDefaultKeyWord, 0, 0}}));
    // The name list is reloaded after a delete.
    EXPECT_EQ(list.AllUserNames(), (Items{KeywordList::kDefaultUserName}));

    // Empty boxes stand for the built-in defaults.
    view.wangWang.SetText("");
    view.keyWord.SetText("");
    // With both boxes empty, the delete removes the row stored under the default name and keyword.
    list.DeletePair();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(list.AllKeyWords().empty());
}

} // namespace
} // namespace sorvex
