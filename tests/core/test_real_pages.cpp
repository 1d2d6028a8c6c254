// The saved real result pages: every entry with an address becomes a record whose fields
// are the JSON values, and the UTF-8 and GBK copies of a page give the same records.
#include "core/parse/page_parser.h"

#include "parse_test_host.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <simdjson.h>

#include <string>
#include <vector>

namespace sorvex {
namespace {

// One saved page in two encodings, with the counts that page must yield. entries and addressed
// differ only when some auctions lack a detail_url: the 2017 sample has 36 entries but 33 records.
// totalPage is the pager total the parser must report.
struct Sample {
    const char* name;
    const char* utf8Page;
    const char* gbkPage;
    std::size_t entries;   // elements of the auctions array
    std::size_t addressed; // of them with a detail_url
    int totalPage;
};

// Each name also has a "<name>.json" file, which ExpectedRecords reads as the reference. The last
// sample pairs its UTF-8 copy with a GB18030 copy instead of GBK.
const Sample kSamples[] = {
    {"2014-mainsrp-48", "2014-mainsrp-48-utf8.html", "2014-mainsrp-48-gbk.html", 48, 48, 100},
    {"2015-mainsrp-48-tmall", "2015-mainsrp-48-tmall-utf8.html", "2015-mainsrp-48-tmall-gbk.html",
     48, 48, 76},
    {"2017-mainsrp-p4p-activity", "2017-mainsrp-p4p-activity-utf8.html",
     "2017-mainsrp-p4p-activity-gbk.html", 36, 33, 100},
    {"2018-mainsrp-p4p", "2018-mainsrp-p4p-utf8.html", "2018-mainsrp-p4p-gbk.html", 36, 36, 100},
    {"2018-mainsrp-p4p-urldecoded", "2018-mainsrp-p4p-urldecoded-utf8.html",
     "2018-mainsrp-p4p-urldecoded-gb18030.html", 36, 36, 100},
};

std::string RealPage(const std::string& name) {
    return test::ReadWholeFile(test::TestDataPath("real-pages/" + name));
}

// Gives an empty string when the key is missing or not a string, so a missing detail_url skips the
// entry and a missing view_price becomes 0.
std::string Field(simdjson::dom::object entry, const char* key) {
    std::string_view value;
    if (entry[key].get_string().get(value) != simdjson::SUCCESS) return std::string();
    return std::string(value);
}

// The sales digits of "N人付款", "0" otherwise.
std::string SalesDigits(const std::string& text) {
    // "5人付款" gives "5"; "人付款" alone (not longer than the suffix) and any prefix with a non-digit
    // give "0".
    const std::string suffix = "人付款";
    if (text.size() <= suffix.size() ||
        text.compare(text.size() - suffix.size(), suffix.size(), suffix) != 0) {
        return "0";
    }
    const std::string digits = text.substr(0, text.size() - suffix.size());
    return digits.find_first_not_of("0123456789") == std::string::npos ? digits : "0";
}

// What the records of a page must hold, read straight from the saved object.
std::vector<TGoodInfo> ExpectedRecords(const Sample& sample, std::size_t& entries) {
    simdjson::dom::parser parser;
    const std::string json = RealPage(std::string(sample.name) + ".json");
    simdjson::dom::element root = parser.parse(json);
    simdjson::dom::array auctions = root["mods"]["itemlist"]["data"]["auctions"];
    std::vector<TGoodInfo> expected;
    // entries counts every auction, addressed or not, and GoodIdx takes this count. Indexes are
    // therefore 1-based positions among all entries: if the third entry has no address, the
    // records get 1, 2, 4.
    entries = 0;
    for (simdjson::dom::object entry : auctions) {
        ++entries;
        TGoodInfo info;
        info.GoodUrl = Field(entry, "detail_url");
        if (info.GoodUrl.empty()) continue;
        info.GoodName = Field(entry, "raw_title");
        info.PicUrl = Field(entry, "pic_url");
        info.Address = Field(entry, "item_loc");
        info.UserName = Field(entry, "nick");
        info.GoodId = Field(entry, "nid");
        info.SaleCount = SalesDigits(Field(entry, "view_sales"));
        const std::string price = Field(entry, "view_price");
        // stod reads the leading number of the saved price text; an empty text gives 0.
        info.Price = price.empty() ? 0 : std::stod(price);
        info.GoodIdx = static_cast<std::int32_t>(entries);
        info.PageIdx = 1;
        expected.push_back(info);
    }
    return expected;
}

// A fresh rig per call, so no state carries over between pages or encodings. Every sample expects
// PageSize 44, though the pages hold 48 or 36 entries, so that value is not the number of entries.
std::vector<TGoodInfo> ParsedRecords(const std::string& body, int& totalPage) {
    test::ParseRig rig;
    rig.parser.ParsePageBody(body, "");
    totalPage = rig.host.state.TotalPage;
    EXPECT_EQ(rig.host.state.PageSize, 44);
    return rig.recorder.records;
}

TEST(RealPages, EveryAddressedEntryBecomesARecordWithThePageValues) {
    for (const auto& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        std::size_t entries = 0;
        const auto expected = ExpectedRecords(sample, entries);
        EXPECT_EQ(entries, sample.entries);
        // ASSERT returns from the whole test, so a count mismatch here skips the remaining samples
        // too. It also guards the indexing below.
        ASSERT_EQ(expected.size(), sample.addressed);

        int totalPage = 0;
        const auto records = ParsedRecords(RealPage(sample.utf8Page), totalPage);
        EXPECT_EQ(totalPage, sample.totalPage);
        // Records must line up one to one with the expected list, in page order, before fields are
        // compared by index.
        ASSERT_EQ(records.size(), expected.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            const TGoodInfo& got = records[i];
            const TGoodInfo& want = expected[i];
            EXPECT_EQ(got.GoodIdx, want.GoodIdx) << i;
            EXPECT_EQ(got.GoodUrl, want.GoodUrl) << i;
            EXPECT_EQ(got.GoodName, want.GoodName) << i;
            EXPECT_EQ(got.PicUrl, want.PicUrl) << i;
            EXPECT_EQ(got.Address, want.Address) << i;
            EXPECT_EQ(got.UserName, want.UserName) << i;
            EXPECT_EQ(got.GoodId, want.GoodId) << i;
            EXPECT_EQ(got.SaleCount, want.SaleCount) << i;
            // Compares within a few units in the last place, since both sides come from parsing
            // the same price text.
            EXPECT_DOUBLE_EQ(got.Price, want.Price) << i;
        }
    }
}

TEST(RealPages, Utf8AndGbkCopiesGiveIdenticalRecords) {
    for (const auto& sample : kSamples) {
        SCOPED_TRACE(sample.name);
        int utf8Total = 0;
        int gbkTotal = 0;
        const auto fromUtf8 = ParsedRecords(RealPage(sample.utf8Page), utf8Total);
        const auto fromGbk = ParsedRecords(RealPage(sample.gbkPage), gbkTotal);
        ASSERT_EQ(fromUtf8.size(), sample.addressed);
        // Compares whole vectors with TGoodInfo's ==, so both encodings must agree on every field,
        // not only those checked above.
        EXPECT_EQ(fromUtf8, fromGbk);
        EXPECT_EQ(utf8Total, gbkTotal);
    }
}

} // namespace
} // namespace sorvex
