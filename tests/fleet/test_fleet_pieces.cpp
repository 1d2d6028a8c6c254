// The fleet's pieces that need no database: the masked address and the retry delays.
#include "core/fleet/job_queue.h"
#include "core/fleet/pg_db.h"

#include <gtest/gtest.h>

namespace sorvex {
namespace {

TEST(FleetAddress, PasswordIsMaskedInEveryForm) {
    const struct {
        const char* url;
        const char* shown;
    } cases[] = {
        {"postgresql://fleet:s3cret@db.lan:5432/sorvex",
         "postgresql://fleet:***@db.lan:5432/sorvex"},
        {"postgres://fleet:p@ss@db/sorvex", "postgres://fleet:***@db/sorvex"},
        {"postgresql://fleet@db/sorvex", "postgresql://fleet@db/sorvex"},
        {"postgresql:///sorvex?host=/run/pg&password=s3cret&user=x",
         "postgresql:///sorvex?host=/run/pg&password=***&user=x"},
        {"host=db user=fleet password=s3cret dbname=sorvex",
         "host=db user=fleet password=*** dbname=sorvex"},
        {"host=db password='a b' dbname=sorvex", "host=db password=*** dbname=sorvex"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MaskPassword(c.url), c.shown) << c.url;
}

TEST(FleetRetry, DelayDoublesUpToTheMostWithJitterAround) {
    const QueueTimes times{.RetryBaseSeconds = 60, .RetryMaxSeconds = 600};
    const struct {
        int attempts;
        int middle; // the delay with no jitter (random 0.5)
    } cases[] = {{1, 60}, {2, 120}, {3, 240}, {4, 480}, {5, 600}, {40, 600}};
    for (const auto& c : cases) {
        EXPECT_EQ(RetryDelaySeconds(times, c.attempts, 0.5), c.middle) << c.attempts;
        EXPECT_EQ(RetryDelaySeconds(times, c.attempts, 0.0), c.middle / 2) << c.attempts;
        EXPECT_GE(RetryDelaySeconds(times, c.attempts, 0.999), c.middle * 149 / 100) << c.attempts;
        EXPECT_LT(RetryDelaySeconds(times, c.attempts, 0.999), c.middle * 3 / 2 + 1) << c.attempts;
    }
}

} // namespace
} // namespace sorvex
