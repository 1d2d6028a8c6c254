#include "core/fleet/pg_schema.h"

#include "core/fleet/pg_db.h"
#include "core/support/errors.h"

namespace sorvex {
namespace {

const char* const kStep1 = R"(
create table Pairs(
    Id bigserial primary key,
    UserName text not null,
    KeyWord text not null,
    MaxPage integer not null default 0,
    IntervalMinutes integer not null default 60,
    Added timestamptz not null default now());
create unique index ix_Pairs_User_KeyWord on Pairs(lower(UserName), KeyWord);

create table TopInfo(
    Idx bigserial primary key, SearchId integer, GoodId text not null, GoodIdx integer,
    PageIdx integer, GoodName text, UserName text, KeyWord text, SaleCount integer,
    price double precision, address text, picUrl text, DateTime timestamp(3),
    SearchType integer, Category text, IP text, BucketID integer, BucketCell integer,
    ShopUrl text, MainCat text, ShopName text, Credit text, ShopComm text, DscrScore text,
    DscrRatio text, SrvScore text, SrvRatio text, SpdScore text, SpdRatio text,
    LngScore text, LngRatio text, ArrivalScore text, ArrivalRatio text,
    ListTime timestamp(3), CreateTime timestamp(3), LeftTime timestamp(3), ViewCount integer,
    CollectCount integer, AllSaleCount integer, LocType text, Account text, AccountId text,
    DsrScore text, GoodCat text, SortType integer);
create index ix_TopInfo_KeyWord_DateTime on TopInfo(KeyWord, DateTime);

create table SearchRuns(
    Idx bigserial primary key, StartTime timestamp(3), EndTime timestamp(3),
    UserName text, KeyWord text, SearchType integer, SortType integer, PageLimit integer,
    PagesRead integer, PagesFailed text, Stopped integer, RecordFailed integer,
    EntriesRead integer, OwnCount integer, BestRank integer, Blocked integer,
    ConfirmsRun bigint, Confirmed integer, Host text,
    Recorded timestamptz not null default now());
create index ix_SearchRuns_KeyWord_StartTime on SearchRuns(KeyWord, StartTime);

create table Hosts(
    Name text primary key,
    Address text,
    LastSeen timestamptz,
    CoolingUntil timestamptz,
    LastError text);

create sequence JobTokens;
create table Jobs(
    Id bigserial primary key,
    PairId bigint not null unique references Pairs(Id) on delete cascade,
    Due timestamptz not null default now(),
    LeaseEnd timestamptz,
    Host text,
    Token bigint,
    Attempts integer not null default 0,
    LastError text,
    LastDone timestamptz);
create index ix_Jobs_Due on Jobs(Due) where LeaseEnd is null;
)";

} // namespace

const std::vector<std::string>& FleetSchemaSteps() {
    static const std::vector<std::string> steps{kStep1};
    return steps;
}

int FleetDatabaseVersion(PgConnection& db) {
    const auto exists = db.Exec("select to_regclass('schemaversion') is not null");
    if (exists.Text(0, 0) != "t") return 0;
    const auto version = db.Exec("select max(Version) from SchemaVersion");
    return static_cast<int>(version.Int64(0, 0));
}

int MigrateFleetDatabase(PgConnection& db) {
    PgTransaction transaction(db);
    // One host at a time: a second "fleet init" waits here and then finds nothing to do.
    db.Exec("select pg_advisory_xact_lock(5732001)");
    db.Exec("create table if not exists SchemaVersion(Version integer not null, "
            "Applied timestamptz not null default now())");
    const int before = FleetDatabaseVersion(db);
    const auto& steps = FleetSchemaSteps();
    if (before > static_cast<int>(steps.size())) {
        throw DbError("the fleet database is of version " + std::to_string(before) +
                      ", newer than this program's " + std::to_string(steps.size()) +
                      "; update the program on this host");
    }
    for (std::size_t i = static_cast<std::size_t>(before); i < steps.size(); ++i) {
        db.Exec(steps[i]);
        db.Exec("insert into SchemaVersion(Version) values($1)", {std::to_string(i + 1)});
    }
    transaction.Commit();
    return before;
}

void RequireFleetSchema(PgConnection& db) {
    const int version = FleetDatabaseVersion(db);
    if (version == FleetSchemaVersion()) return;
    if (version == 0)
        throw DbError("the database has no fleet tables yet: run 'sorvex-cli fleet init' first");
    if (version < FleetSchemaVersion())
        throw DbError("the fleet database is of version " + std::to_string(version) +
                      "; run 'sorvex-cli fleet init' to bring it to version " +
                      std::to_string(FleetSchemaVersion()));
    throw DbError("the fleet database is of version " + std::to_string(version) +
                  ", newer than this program's; update the program on this host");
}

} // namespace sorvex
