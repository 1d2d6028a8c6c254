// Work off the window's thread: only the latest work's answer (and what it posts while it
// runs) reaches the window's thread; a work replaced before its end is never heard of.
#include "gui_test_base.h"

#include "gui/widgets/off_thread.h"

#include <QTest>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

using namespace sorvex;
using namespace sorvex::test;

namespace {

// A work's result; says when it is gone, wherever that happens.
struct Token {
    Token(int id, std::atomic<bool>* gone) : Id(id), Gone(gone) {}
    ~Token() {
        if (Gone != nullptr) *Gone = true;
    }
    int Id;
    std::atomic<bool>* Gone;
};

} // namespace

class TestOffThread : public QObject {
    Q_OBJECT
private slots:
    void latestWorkWins();
    void errorsAndPostsReachTheOwner();
};

void TestOffThread::latestWorkWins() {
    TOffThread worker;
    std::vector<int> answers;
    int stalePosts = 0, freshPosts = 0;
    std::atomic<bool> firstGone{false};
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    auto answered = [&](std::shared_ptr<Token> token, std::exception_ptr error) {
        QVERIFY(!error);
        answers.push_back(token->Id);
    };
    using Result = std::shared_ptr<Token>;

    // The first work ends only after the second has started and answered.
    worker.Start<Result>(
        [&, released](const std::atomic<bool>&, const TOffThread::Post& post) {
            released.wait();
            post([&] { ++stalePosts; });
            return std::make_shared<Token>(1, &firstGone);
        },
        answered);
    QVERIFY(worker.Busy());
    worker.Start<Result>(
        [](const std::atomic<bool>&, const TOffThread::Post&) {
            return std::make_shared<Token>(2, nullptr);
        },
        answered);
    QVERIFY(QTest::qWaitFor([&] { return !answers.empty(); }));
    QCOMPARE(answers, std::vector<int>{2});
    QVERIFY(!worker.Busy());

    // Released, the first work posts and ends; its result is dropped.
    release.set_value();
    QVERIFY(QTest::qWaitFor([&] { return firstGone.load(); }));
    // The first work's post was queued before this one starts: once this one answered,
    // the stale post has had its turn.
    worker.Start<Result>(
        [&](const std::atomic<bool>&, const TOffThread::Post& post) {
            post([&] { ++freshPosts; });
            return std::make_shared<Token>(3, nullptr);
        },
        answered);
    QVERIFY(QTest::qWaitFor([&] { return answers.size() == 2; }));
    QCOMPARE(answers, (std::vector<int>{2, 3}));
    QCOMPARE(stalePosts, 0);
    QCOMPARE(freshPosts, 1);
}

void TestOffThread::errorsAndPostsReachTheOwner() {
    TOffThread worker;
    std::exception_ptr seen;
    bool done = false;
    Qt::HANDLE answeredOn = nullptr, postedOn = nullptr;
    worker.Start<int>(
        [&](const std::atomic<bool>&, const TOffThread::Post& post) -> int {
            post([&] { postedOn = QThread::currentThreadId(); });
            throw std::runtime_error("no answer");
        },
        [&](int, std::exception_ptr error) {
            seen = error;
            done = true;
            answeredOn = QThread::currentThreadId();
        });
    QVERIFY(QTest::qWaitFor([&] { return done; }));
    QVERIFY(seen);
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, std::rethrow_exception(seen));
    QCOMPARE(postedOn, QThread::currentThreadId());
    QCOMPARE(answeredOn, QThread::currentThreadId());

    // A stopped work never answers.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    bool stoppedAnswered = false;
    std::atomic<bool> gone{false};
    worker.Start<std::shared_ptr<Token>>(
        [&, released](const std::atomic<bool>&, const TOffThread::Post&) {
            released.wait();
            return std::make_shared<Token>(4, &gone);
        },
        [&](std::shared_ptr<Token>, std::exception_ptr) { stoppedAnswered = true; });
    QVERIFY(worker.Stop());
    QVERIFY(!worker.Stop());
    release.set_value();
    worker.StopAndWait();
    QVERIFY(gone.load());
    QCoreApplication::processEvents();
    QVERIFY(!stoppedAnswered);
}

SORVEX_GUI_TEST_MAIN(TestOffThread)
#include "test_off_thread.moc"
