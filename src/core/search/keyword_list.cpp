/*
 * Keeps the KeyWords table's active (IM name, keyword) rows in memory and drives the IM-name,
 * keyword and page-limit boxes from them. LoadKeywordList rebuilds four parallel lists from the
 * table and refills the name box. It then goes through UserNameChosen, KeyWordChosen and
 * PageLimitChosen in turn; the last of these writes TRunState::PageLimit. SavePair and DeletePair
 * change the table and then reload everything, so the lists and boxes follow the table.
 */
#include "core/search/keyword_list.h"

#include "core/support/text.h"

#include <algorithm>
#include <string>

namespace sorvex {

const std::vector<std::string>& KeywordList::MaxPageItems() {
    // Index 0 stands for the maximum. PageLimitChosen maps index 0 to 100 pages and uses the
    // number of any later item.
    static const std::vector<std::string> items{"最大值", "1",  "2",  "3",  "4",  "5", "6",
                                                "10",     "15", "20", "30", "50", "80"};
    return items;
}

// A linear scan in which the first case-insensitive match wins.
int IndexOfText(const std::vector<std::string>& names, std::string_view name) {
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (TextEquals(names[i], name)) return static_cast<int>(i);
    }
    return -1;
}

KeywordList::KeywordList(RankStore& store, KeywordView& view, TRunState& run)
    : store_(store), view_(view), run_(run) {}

void KeywordList::LoadKeywordList() {
    ComboBoxView& userBox = view_.UserNameBox();
    ComboBoxView& keyBox = view_.KeyWordBox();
    const std::string keyText = keyBox.Text();
    const std::string userText = userBox.Text();

    // Both texts were taken before the boxes are emptied, so the earlier choice can be restored
    // afterwards.
    userBox.SetItems({});
    keyBox.SetItems({});
    AllKeyWords_.clear();
    AllUserNames_.clear();
    KeyWordInfos_.clear();
    UserInfos_.clear();

    auto st = store_.Recording().Prepare(
        "select UserName,KeyWord,MaxPage,Status from KeyWords where status = 0");
    while (st.Step()) {
        TKeyWordInfo info;
        info.UserName = st.ColumnText(0);
        info.KeyWord = st.ColumnText(1);
        info.MaxPage = st.ColumnInt(2);
        info.Status = st.ColumnInt(3);

        // AllKeyWords_ grows together with KeyWordInfos_, and AllUserNames_ with UserInfos_, so an
        // index found in the name list addresses the matching info entry.
        int keyIndex = -1;
        if (!info.KeyWord.empty()) {
            keyIndex = IndexOfText(AllKeyWords_, info.KeyWord);
            // A keyword that appears only in rows without an IM name still gets a KeyWordInfos_
            // slot, but the continue below leaves it with an empty KeyWord and a Count of 0.
            if (keyIndex < 0) {
                AllKeyWords_.push_back(info.KeyWord);
                KeyWordInfos_.emplace_back();
                keyIndex = static_cast<int>(AllKeyWords_.size()) - 1;
            }
        }
        if (!info.UserName.empty()) {
            int userIndex = IndexOfText(AllUserNames_, info.UserName);
            if (userIndex < 0) {
                AllUserNames_.push_back(info.UserName);
                UserInfos_.emplace_back();
                userIndex = static_cast<int>(AllUserNames_.size()) - 1;
            }
            auto& user = UserInfos_[static_cast<std::size_t>(userIndex)];
            user.UserName = info.UserName;
            user.Items.push_back(info);
            user.Count = static_cast<std::int32_t>(user.Items.size());
        } else {
            continue; // a row without an IM name adds nothing more
        }
        if (keyIndex >= 0) {
            auto& key = KeyWordInfos_[static_cast<std::size_t>(keyIndex)];
            key.KeyWord = info.KeyWord;
            // The slot's MaxPage starts at 0, so rows with 3 and 10 give 10, and negative values
            // never raise it.
            if (info.MaxPage > key.MaxPage) key.MaxPage = info.MaxPage;
            key.Items.push_back(info);
            key.Count = static_cast<std::int32_t>(key.Items.size());
        }
    }

    userBox.SetItems(AllUserNames_);
    if (AllUserNames_.empty()) {
        // With no names, IndexOfText cannot find the placeholder, so UserNameChosen leaves the
        // keyword box empty.
        userBox.SetText(kDefaultUserName);
    } else {
        const int remembered = IndexOfText(AllUserNames_, userText);
        // A remembered name that is still listed is kept; otherwise the first name is chosen.
        userBox.SetItemIndex(remembered >= 0 ? remembered : 0);
    }

    // This call already runs KeyWordChosen once for item 0. KeyWordChosen runs again below after
    // the remembered keyword is restored.
    UserNameChosen();

    const auto keyItems = keyBox.Items();
    if (keyItems.empty()) {
        keyBox.SetText(kDefaultKeyWord);
    } else {
        const int remembered = IndexOfText(keyItems, keyText);
        // A remembered keyword that is no longer listed leaves item 0 selected, as UserNameChosen
        // set it.
        if (remembered >= 0) keyBox.SetItemIndex(remembered);
    }

    KeyWordChosen();
}

void KeywordList::UserNameChosen() {
    ComboBoxView& keyBox = view_.KeyWordBox();
    keyBox.SetItems({});
    const int userIndex = IndexOfText(AllUserNames_, view_.UserNameBox().Text());
    if (userIndex < 0) {
        keyBox.SetItemIndex(-1);
    } else {
        std::vector<std::string> items;
        for (const auto& info : UserInfos_[static_cast<std::size_t>(userIndex)].Items) {
            // Blank keywords are skipped, and so are repeats that differ only in ASCII case.
            if (Trim(info.KeyWord).empty() || IndexOfText(items, info.KeyWord) >= 0) continue;
            items.push_back(info.KeyWord);
        }
        for (const auto& item : items)
            keyBox.AddItem(item);
        if (!items.empty()) keyBox.SetItemIndex(0);
    }
    KeyWordChosen();
}

void KeywordList::KeyWordChosen() {
    const int keyIndex = IndexOfText(AllKeyWords_, view_.KeyWordBox().Text());
    // An unknown keyword leaves the page box and PageLimit as they were.
    if (keyIndex < 0) return;
    const auto& key = KeyWordInfos_[static_cast<std::size_t>(keyIndex)];

    std::int32_t pages = 0;
    // With the all-names tick, the largest limit of any name is used. Otherwise the chosen name's
    // row is used, matched by exact text, unlike IndexOfText.
    if (view_.AllWangWangTicked()) {
        pages = key.MaxPage;
    } else {
        const std::string userText = view_.UserNameBox().Text();
        for (const auto& info : key.Items) {
            if (info.UserName == userText) pages = info.MaxPage; // the last match wins
        }
        // A count below 0 is no count, as for every name's largest above (which starts
        // from 0): a negative limit would search no page at all.
        pages = std::max(pages, 0);
    }

    ComboBoxView& pageBox = view_.PageLimitBox();
    // Example: a limit of 7 with only the 13 fixed items is appended at index 13 and selected. A
    // limit of 0 selects 最大值.
    if (pages != 0) {
        const std::string text = std::to_string(pages);
        auto items = pageBox.Items();
        int found = -1;
        for (std::size_t i = 0; i < items.size() && found < 0; ++i) {
            if (items[i] == text) found = static_cast<int>(i);
        }
        if (found < 0) {
            pageBox.AddItem(text);
            found = static_cast<int>(items.size());
        }
        pageBox.SetItemIndex(found);
    } else {
        pageBox.SetItemIndex(0);
    }
    PageLimitChosen();
}

void KeywordList::PageLimitChosen() {
    ComboBoxView& pageBox = view_.PageLimitBox();
    const int index = pageBox.ItemIndex();
    // No selection (-1) or index 0 gives 100. Indexes 1..20 take the item's number, or 5 if it is
    // not numeric. Later appended items give 10.
    if (index <= 0) {
        run_.PageLimit = 100;
    } else if (index <= 20) {
        run_.PageLimit = ToIntDef(pageBox.Text(), 5);
    } else {
        run_.PageLimit = 10;
    }
}

bool KeywordList::SavePair() {
    const std::string userText = view_.UserNameBox().Text();
    const std::string keyText = view_.KeyWordBox().Text();
    // Emptiness is checked on the raw text, before trimming.
    if (userText.empty() || keyText.empty()) {
        view_.ShowErrorMessage(kEmptyPairMessage);
        return false;
    }
    const std::string userName = LowerAscii(Trim(userText));
    const std::string keyWord = LowerAscii(Trim(keyText));
    // Non-numeric text such as 最大值 saves 0, which the lists read as the maximum.
    const std::int32_t pages = ToIntDef(view_.PageLimitBox().Text(), 0);

    SqliteDb& db = store_.Recording();
    auto find =
        db.Prepare("select Idx from KeyWords where UserName=:UserName and Keyword= :KeyWord");
    find.Bind(":UserName", userName).Bind(":KeyWord", keyWord);
    if (!find.Step()) {
        auto insert = db.Prepare(
            "insert into KeyWords( UserName,KeyWord,MaxPage,Status,DateTime, rev1,rev2)  "
            "values(:UserName,:KeyWord,:MaxPage,:Status,:DateTime, :rev1,:rev2);");
        insert.Bind(":UserName", userName)
            .Bind(":KeyWord", keyWord)
            .Bind(":MaxPage", pages)
            .Bind(":Status", 0)
            .BindDateTime(":DateTime", NowDateTime())
            .Bind(":rev1", 0)
            .Bind(":rev2", "");
        insert.Run();
    } else {
        // An existing row is updated in place, and Status=0 makes it active again if it had
        // another status.
        const std::int64_t idx = find.ColumnInt64(0);
        // The select is reset after Idx is read, so it is no longer stepping when the update runs.
        find.Reset();
        auto update = db.Prepare("Update Keywords set MaxPage=:MaxPage, Status=0 where idx = :idx");
        update.Bind(":MaxPage", pages).Bind(":idx", idx);
        update.Run();
    }
    LoadKeywordList();
    return true;
}

std::string KeywordList::SavedPairText(std::string_view userText, std::string_view keyText) {
    return "已保存：旺旺名“" + LowerAscii(Trim(userText)) + "”的关键字“" +
           LowerAscii(Trim(keyText)) + "”";
}

void KeywordList::DeletePair() {
    std::string userName = view_.UserNameBox().Text();
    // Empty boxes fall back to the placeholders. The texts are neither trimmed nor lowered, unlike
    // in SavePair.
    if (userName.empty()) userName = kDefaultUserName;
    std::string keyWord = view_.KeyWordBox().Text();
    if (keyWord.empty()) keyWord = kDefaultKeyWord;

    auto remove = store_.Recording().Prepare(
        "delete from KeyWords where UserName=:UserName and Keyword= :KeyWord");
    remove.Bind(":UserName", userName).Bind(":KeyWord", keyWord);
    remove.Run();
    LoadKeywordList();
}

} // namespace sorvex
