// The page fetcher against the fake marketplace: headers, cookies, statuses, NUL bytes,
// timeouts, retries and the address check.
#include "core/net/body_text.h"
#include "core/net/cookie_file.h"
#include "core/net/fetcher.h"
#include "core/net/http_transfer.h"
#include "core/support/gbk.h"
#include "core/support/run_host.h"
#include "core/support/text.h"
#include "support/fake_market.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <set>

namespace sorvex {
namespace {

using test::FakeFault;
using test::FakeMarket;
using test::FakeScenario;
using test::TempDir;
using Clock = std::chrono::steady_clock;

// Builds a keyword with two goods, served in GBK unless another charset is passed. Tests that
// change the charset or the page encoding start from a fresh copy of this scenario.
FakeScenario PianoScenario(const std::string& charset = "gbk") {
    FakeScenario scenario;
    scenario.charset = charset;
    scenario.AddKeyword("手卷钢琴", 2)
        .Add(test::Good("11", "琴行", "手卷钢琴 88键", "39.00", "35人付款"))
        .Add(test::Good("12", "别家", "折叠钢琴", "45.50", "1.5人付款"));
    return scenario;
}

FakeFault Body(std::string body) {
    FakeFault fault;
    fault.body = std::move(body);
    return fault;
}

// A location is only set for redirect statuses. An empty location leaves the fault's default.
FakeFault Status(int status, std::string location = "") {
    FakeFault fault;
    fault.status = status;
    fault.location = std::move(location);
    return fault;
}

class FetcherTest : public ::testing::Test {
protected:
    // Members are built in declaration order whatever the initializer list says. So dir exists
    // before browser takes its cookie path, and host and browser are ready before fetcher stores
    // them. The host callback counts every pump in pumps, which the timeout test reads.
    explicit FetcherTest(FakeScenario scenario = PianoScenario())
        : market(std::move(scenario)), browser(dir.file("cookies.txt")),
          host([this] { ++pumps; }), fetcher(host, browser, Options()) {}

    FetcherOptions Options() {
        FetcherOptions options;
        options.searchHost = market.Host();
        return options;
    }

    // A cookies.txt line for the fake market's host.
    void WriteBrowserCookies(const std::vector<std::pair<std::string, std::string>>& cookies) {
        std::string text = "# Netscape HTTP Cookie File\n";
        for (const auto& [name, value] : cookies) {
            text += "127.0.0.1\tFALSE\t/\tFALSE\t0\t" + name + "\t" + value + "\n";
        }
        dir.WriteFile("cookies.txt", text);
    }

    std::string PianoUrl() const {
        // The keyword is converted to GBK before URL-encoding, matching the charset the scenario's
        // pages are served in.
        return market.Url("/search?q=" + UrlEncode(Utf8ToGbk("手卷钢琴"), true));
    }

    TempDir dir;
    FakeMarket market;
    CookieFileBrowserCookies browser;
    int pumps = 0;
    FunctionRunHost host;
    Fetcher fetcher;
};

// Header names are lowercased into a set, so the comparison ignores letter case but catches any
// extra or missing header. No cookie file was written, so no Cookie header may appear.
TEST_F(FetcherTest, FetchPageSendsExactlyTheBrowserHeaders) {
    fetcher.FetchPage(PianoUrl());
    const auto requests = market.RequestsTo("/search");
    ASSERT_EQ(requests.size(), 1u);
    std::set<std::string> names;
    for (const auto& header : requests[0].headers) names.insert(LowerAscii(header.first));
    EXPECT_EQ(names, (std::set<std::string>{"accept", "accept-encoding", "host", "referer",
                                            "user-agent"}));
    EXPECT_EQ(requests[0].Header("Accept"), "*/*");
    EXPECT_EQ(requests[0].Header("Accept-Encoding"), "gzip, deflate");
    EXPECT_EQ(requests[0].Header("User-Agent"), kBrowserUserAgent);
    EXPECT_EQ(requests[0].Header("Referer"), "127.0.0.1");
}

// The expected text is rendered once with the gbk label. For the other charsets only that label is
// swapped. Every charset and transfer encoding must then decode to the same UTF-8 lines ending in
// CRLF. pageFaults[1] sets the encoding of page 1 only.
TEST_F(FetcherTest, FetchPageDecodesEveryCharsetAndEncodingToTheSameLines) {
    const std::string expectedUtf8 = test::RenderResultPage(
        *PianoScenario().Find("手卷钢琴"), 1, "3", "gbk", market.BaseUrl());
    struct Case {
        const char* name;
        std::string charset;
        std::string encoding;
    } cases[] = {{"gbk", "gbk", ""}, {"utf8", "utf-8", ""}, {"gzip", "gbk", "gzip"},
                 {"deflate", "utf-8", "deflate"}};
    for (const auto& c : cases) {
        auto scenario = PianoScenario(c.charset);
        if (!c.encoding.empty()) scenario.keywords[0].pageFaults[1].encoding = c.encoding;
        market.SetScenario(scenario);
        const std::string text = fetcher.FetchPage(PianoUrl());
        std::string expected = expectedUtf8;
        if (c.charset != "gbk") {
            // 13 is the length of charset="gbk", quotes included, so exactly that attribute is
            // replaced.
            expected.replace(expected.find("charset=\"gbk\""), 13, "charset=\"" + c.charset + "\"");
        }
        EXPECT_EQ(text, JoinLinesCrLf(expected)) << c.name;
        EXPECT_NE(text.find("g_page_config = {"), std::string::npos) << c.name;
        EXPECT_NE(text.find("\"nick\":\"琴行\""), std::string::npos) << c.name;
    }
}

TEST_F(FetcherTest, FetchPageEndsEveryLineWithCrLf) {
    // LF, CRLF and a lone CR each become CRLF, and the unterminated last line also gets one. An
    // empty body stays empty, with no line end added.
    market.SetRoute("/lines", Body("one\ntwo\r\nthree\rfour"));
    EXPECT_EQ(fetcher.FetchPage(market.Url("/lines")), "one\r\ntwo\r\nthree\r\nfour\r\n");
    market.SetRoute("/empty", Body(""));
    EXPECT_EQ(fetcher.FetchPage(market.Url("/empty")), "");
}

TEST_F(FetcherTest, FailuresGiveAnEmptyText) {
    // A 404 or 500, an empty or unparseable address and a refused connection all yield an empty
    // text from both fetch calls rather than an exception. UrlAnswers reports the refused
    // connection as false.
    market.SetRoute("/missing", Status(404));
    market.SetRoute("/broken", Status(500));
    EXPECT_EQ(fetcher.FetchPage(market.Url("/missing")), "");
    EXPECT_EQ(fetcher.FetchPage(market.Url("/broken")), "");
    EXPECT_EQ(fetcher.FetchText(market.Url("/missing"), ""), "");
    EXPECT_EQ(fetcher.FetchPage(""), "");
    EXPECT_EQ(fetcher.FetchText("", ""), "");
    EXPECT_EQ(fetcher.FetchPage("not an address"), "");
    // Nothing listens on port 1.
    EXPECT_EQ(fetcher.FetchPage("http://127.0.0.1:1/search"), "");
    EXPECT_FALSE(fetcher.UrlAnswers("127.0.0.1:1/"));
}

TEST_F(FetcherTest, ABodyThatDoesNotDecodeIsAFailure) {
    // The header claims gzip, but the bytes are plain, so decompression fails. FetchPage must
    // return an empty text, not the raw bytes.
    FakeFault fault = Body("plain text, declared as gzip");
    fault.headers = {{"Content-Encoding", "gzip"}};
    market.SetRoute("/bad", fault);
    EXPECT_EQ(fetcher.FetchPage(market.Url("/bad")), "");
}

// The live fetch and an offline read of the same bytes decode alike, also where the
// fetcher once looked at 1 KiB with a narrower pattern and the offline reader at 4 KiB.
TEST_F(FetcherTest, FetchPageDecodesAsAnOfflineReadOfTheSameBytes) {
    const std::string shop = "\xE7\x90\xB4\xE8\xA1\x8C"; // UTF-8 of a shop name
    // Each comment block is 2008 bytes. One copy puts the meta tag past 2 KiB, and three copies
    // put it past 5 KiB, where it is no longer honoured and the bytes are read as GBK. A charset
    // in the Content-Type header, quoted or not, wins over any meta tag. A tag named metadata is
    // not a meta tag.
    const std::string comment = "<!--" + std::string(2000, '-') + "-->\n";
    struct Case {
        const char* name;
        std::string contentType;
        std::string body;
        const char* charset; // what the bytes are to be read as
    } cases[] = {
        {"meta after 2 KiB", "text/html", comment + "<meta charset=\"utf-8\">\n" + shop, "utf-8"},
        {"meta after 5 KiB", "text/html",
         comment + comment + comment + "<meta charset=\"utf-8\">\n" + Utf8ToGbk(shop), "gbk"},
        {"quoted header", "text/html; charset='utf-8'", "<meta charset=\"gbk\">\n" + shop, "utf-8"},
        {"not a meta tag", "text/html", "<metadata charset=\"utf-8\">\n" + Utf8ToGbk(shop), "gbk"},
        {"header wins", "text/html; charset=GBK", "<meta charset=\"utf-8\">\n" + Utf8ToGbk(shop),
         "gbk"},
    };
    for (const auto& c : cases) {
        FakeFault fault = Body(c.body);
        fault.contentType = c.contentType;
        market.SetRoute("/page", fault);
        const std::string text = fetcher.FetchPage(market.Url("/page"));
        // Each case is checked three ways. The text must equal a direct decode in the listed
        // charset, must contain the shop name's UTF-8 bytes, and must equal the offline
        // ResultPageText over the same bytes.
        EXPECT_EQ(text, JoinLinesCrLf(DecodeToUtf8(c.body, c.charset))) << c.name;
        EXPECT_NE(text.find(shop), std::string::npos) << c.name;
        EXPECT_EQ(text, ResultPageText(c.body, CharsetFromContentType(c.contentType))) << c.name;
    }
}

TEST_F(FetcherTest, NulBytesAreCutByFetchPageAndReplacedByFetchText) {
    FakeFault fault = Body("before\r\nmiddle");
    fault.nulAt = 10; // "before\r\nmi" NUL "ddle"
    market.SetRoute("/nul", fault);
    // FetchPage ends the text at the NUL and still closes the cut line with CRLF. FetchText puts
    // byte 0x14 where the NUL was and keeps the rest of the body.
    EXPECT_EQ(fetcher.FetchPage(market.Url("/nul")), "before\r\nmi\r\n");
    EXPECT_EQ(fetcher.FetchText(market.Url("/nul"), ""), "before\r\nmi\x14" "ddle");
}

TEST_F(FetcherTest, CookiesSetOnARedirectAreSentOnTheRedirectedRequest) {
    // The 302 sets a cookie and redirects. The fetcher must follow it and send that cookie on the
    // /landing request.
    auto hop = Status(302, "/landing");
    hop.setCookies = {"hop=1; Path=/"};
    market.SetRoute("/hop", hop);
    market.SetRoute("/landing", Body("landed"));
    EXPECT_EQ(fetcher.FetchPage(market.Url("/hop")), "landed\r\n");
    const auto landing = market.RequestsTo("/landing");
    ASSERT_EQ(landing.size(), 1u);
    EXPECT_EQ(landing[0].Header("Cookie"), "hop=1");
    // And they stay in the shared store for the rest of the run.
    EXPECT_EQ(fetcher.SharedCookies().CookieHeaderFor(PianoUrl()), "hop=1");
}

TEST_F(FetcherTest, BrowserCookiesAreImportedOnlyWhileTheStoreHasNoneForTheSite) {
    // The first fetch finds the shared store empty and imports both browser cookies. The second
    // fetch finds cookies for the site already there and ignores the rewritten file.
    WriteBrowserCookies({{"t", "first"}, {"cna", "abc"}});
    fetcher.FetchPage(PianoUrl());
    WriteBrowserCookies({{"t", "second"}});
    fetcher.FetchPage(PianoUrl());
    auto requests = market.RequestsTo("/search");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].Header("Cookie"), "cna=abc; t=first");
    EXPECT_EQ(requests[1].Header("Cookie"), "cna=abc; t=first");

    // The run empties the store: the next first fetch imports afresh.
    fetcher.SharedCookies().Clear();
    // After Clear the store has nothing for the site again. The next fetch re-reads the file and
    // sends only the one cookie it now holds.
    fetcher.FetchPage(PianoUrl());
    requests = market.RequestsTo("/search");
    EXPECT_EQ(requests.back().Header("Cookie"), "t=second");
}

// A cookie file is outside input: a control byte in a cookie line must never reach a
// request header, where a CR or LF would end the header early or add one of its own. The
// line is dropped as a malformed one is; the file's other cookies are still sent.
TEST_F(FetcherTest, CookieLinesWithControlBytesAreDropped) {
    // Each case puts one bad line before a good line ending in CRLF, so a CRLF line end alone does
    // not drop a line. The NUL case gives the length 33 explicitly so the NUL and the final y stay
    // in the string.
    const std::pair<const char*, std::string> cases[] = {
        {"lone CR in the value", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\ry"},
        {"lone CR in a quoted item", "127.0.0.1\tFALSE\t/\tFALSE\t0\t\"bad\tx\ry\""},
        {"CR ending the value before a tab", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\r\t"},
        {"CR in the name", "127.0.0.1\tFALSE\t/\tFALSE\t0\tb\rad\tx"},
        {"escape byte in the value", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\x1b[2Jy"},
        {"DEL in the value", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\x7fy"},
        {"NUL in the value", std::string("127.0.0.1\tFALSE\t/\tFALSE\t0\tbad\tx\0y", 33)},
        {"CR in the path", "127.0.0.1\tFALSE\t/\r\tFALSE\t0\tbad\txy"},
    };
    for (const auto& [name, line] : cases) {
        dir.WriteFile("cookies.txt", "# Netscape HTTP Cookie File\n" + line +
                                         "\n127.0.0.1\tFALSE\t/\tFALSE\t0\tgood\t1\r\n");
        // The store and the request log are cleared for each case, so every case imports the file
        // afresh. Exactly one request to each path is seen.
        fetcher.SharedCookies().Clear();
        market.ClearRequests();
        fetcher.FetchPage(PianoUrl());
        fetcher.FetchText(market.Url("/"), "");
        for (const char* path : {"/search", "/"}) {
            const auto requests = market.RequestsTo(path);
            ASSERT_EQ(requests.size(), 1u) << name << " " << path;
            EXPECT_EQ(requests[0].Header("Cookie"), "good=1") << name << " " << path;
        }
    }
}

// "big=" is 4 bytes, so the value is length-4 long. A 2049-byte buffer holds at most 2048 bytes of
// text, which is why 2049 drops out of FetchPage's import but not FetchText's 3049-byte one. At
// 3049 both imports drop it.
TEST_F(FetcherTest, BrowserCookiesThatDoNotFitTheBufferAreNotImported) {
    struct Case {
        const char* name;
        std::size_t length; // of the whole "name=value" string
        bool pageImports;   // FetchPage, 2049-byte buffer
        bool textImports;   // FetchText, 3049-byte buffer
    } cases[] = {{"fits both", 2048, true, true},
                 {"one over the page buffer", 2049, false, true},
                 {"fits the text buffer", 3048, false, true},
                 {"over both", 3049, false, false}};
    for (const auto& c : cases) {
        WriteBrowserCookies({{"big", std::string(c.length - 4, 'x')}});
        fetcher.SharedCookies().Clear();
        market.ClearRequests();
        fetcher.FetchPage(market.Url("/search"));
        fetcher.FetchText(market.Url("/"), "");
        EXPECT_EQ(market.RequestsTo("/search").at(0).HasHeader("Cookie"), c.pageImports) << c.name;
        EXPECT_EQ(market.RequestsTo("/").at(0).HasHeader("Cookie"), c.textImports) << c.name;
    }
}

TEST_F(FetcherTest, FetchTextKeepsItsCookiesToItself) {
    WriteBrowserCookies({{"b", "1"}});
    // Only the first call passes a Referer, and an empty one must send no Referer header at all.
    // Each FetchText imports the browser file into its own store, so the shared store stays empty.
    fetcher.FetchText(market.Url("/"), "http://127.0.0.1/");
    fetcher.FetchText(market.Url("/"), "");
    const auto home = market.RequestsTo("/");
    ASSERT_EQ(home.size(), 2u);
    EXPECT_EQ(home[0].Header("Referer"), "http://127.0.0.1/");
    EXPECT_FALSE(home[1].HasHeader("Referer"));
    // Each visit has a fresh private store: the home page's cna cookie is never sent back.
    EXPECT_EQ(home[1].Header("Cookie"), "b=1");
    EXPECT_EQ(fetcher.SharedCookies().Cookies().size(), 0u);
}

TEST_F(FetcherTest, AStallMidBodyEndsAfterTheReadTimeoutWhilePumping) {
    // After 100 bytes the server goes silent for 20 s. An empty result after at least 2900 ms
    // shows the read timeout ended the wait. More than 50 pumps shows the host was pumped
    // throughout.
    FakeFault fault = Body(std::string(5000, 'a'));
    fault.stallAfterBytes = 100;
    fault.stallMs = 20000;
    market.SetRoute("/stall", fault);
    pumps = 0;
    const auto start = Clock::now();
    // Nothing comes back: had the fetch waited out the stall, the rest of the body would
    // have come (the stall ends well inside the whole-request limit).
    EXPECT_EQ(fetcher.FetchPage(market.Url("/stall")), "");
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    EXPECT_GE(ms.count(), 2900);
    // Pumped all through the wait, not only before and after the request.
    EXPECT_GT(pumps, 50);
}

TEST_F(FetcherTest, ASlowBodyIsNotATimeout) {
    // Two bytes arrive every second, so the gap never reaches the read timeout. The body arrives
    // whole even though the transfer takes about 4 s.
    FakeFault fault = Body(std::string(8, 'z'));
    fault.chunkBytes = 2;
    fault.chunkDelayMs = 1000; // 4 s in all, never 3 s of silence
    market.SetRoute("/slow", fault);
    EXPECT_EQ(fetcher.FetchPage(market.Url("/slow")), "zzzzzzzz\r\n");
}

TEST_F(FetcherTest, NoServerCanHoldOrFloodARequest) {
    // Each response would hang the run or fill the memory; each must fail the fetch.
    FakeFault trickle = Body(std::string(400, 't'));
    trickle.chunkBytes = 1;
    trickle.chunkDelayMs = 50; // never silent for long, 20 s in all
    // The bomb is twice the cap in spaces, gzip-compressed. It must be rejected for its decoded
    // size, not its wire size.
    FakeFault bomb = Body(std::string(2 * kMaxBodyBytes, ' ')); // about 16 KiB on the wire
    bomb.encoding = "gzip";
    struct Case {
        const char* rule;
        FakeFault response;
        bool timedOut;
        bool tooLarge;
    };
    const Case cases[] = {
        {"a trickle meets the whole-request limit", trickle, true, false},
        {"a body one byte over the cap", Body(std::string(kMaxBodyBytes + 1, 'b')), false, true},
        {"a small gzip body that decodes past the cap", bomb, false, true},
    };
    // PerformRequest is called directly with a host that does nothing, so each case sets only the
    // limit it tests. Every case must fail with an empty body and the listed flag.
    NullRunHost quiet;
    for (const auto& c : cases) {
        market.SetRoute("/hostile", c.response);
        HttpRequest request;
        request.url = market.Url("/hostile");
        request.acceptEncoding = "gzip, deflate";
        // Only the trickle is about time. The others end by their size alone, not by the
        // silence of a busy machine's fake server while it compresses the body.
        if (c.timedOut) {
            request.totalTimeoutMs = 1000;
        } else {
            request.readTimeoutMs = 60000;
        }
        const auto response = PerformRequest(request, quiet);
        EXPECT_FALSE(response.ok) << c.rule;
        EXPECT_TRUE(response.body.empty()) << c.rule;
        EXPECT_EQ(response.timedOut, c.timedOut) << c.rule;
        EXPECT_EQ(response.tooLarge, c.tooLarge) << c.rule;
    }
    // The cap itself is allowed, and the fetcher applies the cap.
    market.SetRoute("/hostile", Body(std::string(kMaxBodyBytes, 'c')));
    EXPECT_EQ(fetcher.FetchText(market.Url("/hostile"), "").size(), kMaxBodyBytes);
    market.SetRoute("/hostile", bomb);
    EXPECT_EQ(fetcher.FetchPage(market.Url("/hostile")), "");
}

TEST_F(FetcherTest, AStopRequestEndsATransferAtOnce) {
    FakeFault fault = Body(std::string(5000, 'a'));
    fault.stallAfterBytes = 100;
    fault.stallMs = 60000;
    market.SetRoute("/stall", fault);
    bool stop = false;
    int pumpsAfterStop = 0;
    // The first pump raises stop, and any later pump is counted. The second callback reports stop
    // to the transfer.
    FunctionRunHost stopping(
        [&] {
            pumpsAfterStop += stop;
            stop = true;
        },
        [&] { return stop; });
    HttpRequest request;
    request.url = market.Url("/stall");
    // With both timeouts at 0, only the stop can end the 60 s stall. pumpsAfterStop staying 0
    // means the transfer ended without pumping again.
    request.readTimeoutMs = 0; // no limit but the stop
    request.totalTimeoutMs = 0;
    const auto response = PerformRequest(request, stopping);
    EXPECT_TRUE(response.stopped);
    EXPECT_FALSE(response.ok);
    EXPECT_EQ(pumpsAfterStop, 0); // ended right after the pump that asked for it
}

// A trailing slash or bracket is removed before the request is sent. A 503 is tried three times
// and gives an empty result. With an empty agent argument the plain user agent is sent with no
// cookies. A non-empty agent argument replaces it.
TEST_F(FetcherTest, FetchWithRetryTriesThreeTimesAndDropsAFinalSlashOrBracket) {
    market.SetRoute("/ok", Body("fine"));
    market.SetRoute("/down", Status(503));
    struct Case {
        const char* name;
        std::string path;        // requested
        std::string seenPath;    // what reaches the server
        std::size_t tries;
        std::string result;
    } cases[] = {{"plain", "/ok", "/ok", 1, "fine"},
                 {"final slash", "/ok/", "/ok", 1, "fine"},
                 {"final bracket", "/ok]", "/ok", 1, "fine"},
                 {"failing", "/down", "/down", 3, ""}};
    for (const auto& c : cases) {
        market.ClearRequests();
        EXPECT_EQ(fetcher.FetchWithRetry(market.Url(c.path), "", 3000), c.result) << c.name;
        const auto requests = market.Requests();
        EXPECT_EQ(requests.size(), c.tries) << c.name;
        for (const auto& r : requests) EXPECT_EQ(r.path, c.seenPath) << c.name;
        ASSERT_FALSE(requests.empty());
        EXPECT_EQ(requests[0].Header("User-Agent"), kPlainUserAgent) << c.name;
        EXPECT_FALSE(requests[0].HasHeader("Cookie")) << c.name;
    }
    market.ClearRequests();
    fetcher.FetchWithRetry(market.Url("/ok"), "panel/2.0", 3000);
    EXPECT_EQ(market.Requests().at(0).Header("User-Agent"), "panel/2.0");
}

// Only 200 and the 302 count as answering. 301 and 404 do not, and the redirect is not followed,
// so each check makes exactly one request. An address without a scheme, or with the scheme in
// capitals, is still checked.
TEST_F(FetcherTest, UrlAnswersCountsOkAndFoundOnly) {
    market.SetRoute("/ok", Body("x"));
    market.SetRoute("/found", Status(302, "/ok"));
    market.SetRoute("/moved", Status(301, "/ok"));
    market.SetRoute("/gone", Status(404));
    struct Case {
        std::string address;
        bool answers;
    } cases[] = {{market.Url("/ok"), true},       {market.Url("/found"), true},
                 {market.Url("/moved"), false},   {market.Url("/gone"), false},
                 {market.Host() + "/ok", true},   {"HTTP://" + market.Host() + "/ok", true}};
    for (const auto& c : cases) {
        market.ClearRequests();
        EXPECT_EQ(fetcher.UrlAnswers(c.address), c.answers) << c.address;
        // Redirects are not followed.
        ASSERT_EQ(market.Requests().size(), 1u) << c.address;
        EXPECT_EQ(market.Requests()[0].Header("User-Agent"), kCheckUserAgent);
    }
}

TEST_F(FetcherTest, CookieHeaderOfTheStoreIsWhatCurlSends) {
    auto set = Body("cookies");
    // (No Secure cookie here: libcurl treats 127.0.0.1 as a secure origin and sends them.)
    set.setCookies = {"root=1; Path=/", "deep=2; Path=/search", "other=3; Path=/other",
                      "old=5; Path=/; Expires=Thu, 01 Jan 2015 00:00:00 GMT"};
    // Cookies with paths /, /search and /other are set, plus one that has already expired. Next, a
    // cookie for another domain is added straight to the store.
    market.SetRoute("/set", set);
    fetcher.FetchPage(market.Url("/set"));
    CookieLine foreign;
    foreign.domain = "example.com";
    foreign.tailMatch = true;
    foreign.name = "foreign";
    foreign.value = "6";
    fetcher.SharedCookies().Add(foreign);

    // The /search request must carry the /search and root cookies, with the longer path first. The
    // /other, expired and foreign cookies are left out. CookieHeaderFor must give exactly what
    // curl sent, and for /other/x it gives other then root.
    fetcher.FetchPage(PianoUrl());
    const auto sent = market.RequestsTo("/search").at(0).Header("Cookie");
    EXPECT_EQ(sent, "deep=2; root=1");
    EXPECT_EQ(fetcher.SharedCookies().CookieHeaderFor(PianoUrl()), sent);
    EXPECT_EQ(fetcher.SharedCookies().CookieHeaderFor(market.Url("/other/x")), "other=3; root=1");
}

// The market is served over TLS with a self-signed certificate made in the temp dir. Options(true)
// adds that certificate as an extra CA file, and Options(false) leaves the default trust.
class TlsFetcherTest : public ::testing::Test {
protected:
    TempDir dir;
    test::FakeTls tls = test::MakeSelfSignedCertificate(dir.path());
    FakeMarket market{FakeScenario{}, tls};
    NoBrowserCookies browser;
    NullRunHost host;

    FetcherOptions Options(bool trustFake) {
        FetcherOptions options;
        options.searchHost = market.Host();
        if (trustFake) options.caFile = tls.certFile;
        return options;
    }
};

TEST_F(TlsFetcherTest, HttpsIsFetchedOnceVerifiedAndKeepsItsFinalSlash) {
    market.SetRoute("/panel/", Body("panel"));
    auto withNul = Body(std::string(5000, 'a'));
    // Inserting the NUL makes the body 5001 bytes. The first 4096-byte block is cut to its 10
    // bytes before the NUL, and the second block, bytes 4096 to 5000, is 905 bytes with no NUL and
    // is kept whole.
    withNul.nulAt = 10;   // in the first 4096-byte block
    market.SetRoute("/blocks", withNul);
    market.SetRoute("/down", Status(503));

    Fetcher trusting(host, browser, Options(true));
    EXPECT_EQ(trusting.FetchWithRetry(market.Url("/panel/"), "", 3000), "panel");
    // Over https the final slash reaches the server unchanged. The 503 below is requested once,
    // not three times.
    EXPECT_EQ(market.Requests().back().path, "/panel/");
    // Each block is cut at its first NUL: 10 bytes of the first block, all of the second.
    EXPECT_EQ(trusting.FetchWithRetry(market.Url("/blocks"), "", 3000),
              std::string(10, 'a') + std::string(5001 - 4096, 'a'));
    market.ClearRequests();
    trusting.FetchWithRetry(market.Url("/down"), "", 3000);
    EXPECT_EQ(market.Requests().size(), 1u);

    // Without the extra CA the self-signed server is not trusted.
    Fetcher strict(host, browser, Options(false));
    // The strict fetcher cannot verify the self-signed certificate. Every call fails:
    // FetchWithRetry and FetchPage return an empty text, and UrlAnswers returns false.
    EXPECT_EQ(strict.FetchWithRetry(market.Url("/panel/"), "", 3000), "");
    EXPECT_EQ(strict.FetchPage(market.Url("/panel/")), "");
    EXPECT_EQ(trusting.FetchPage(market.Url("/panel/")), "panel\r\n");
    EXPECT_TRUE(trusting.UrlAnswers(market.Url("/panel/")));
    EXPECT_FALSE(strict.UrlAnswers(market.Url("/panel/")));
}

} // namespace
} // namespace sorvex
