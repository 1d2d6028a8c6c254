// The schema of the ranking file: the nine CREATE statements and the upgrade steps.
#include "core/store/rank_store.h"

#include "core/support/errors.h"

namespace sorvex {
namespace {

// Idx Integer primary key makes Idx SQLite's rowid alias, so an insert that leaves it out gets the
// next key. SQLite ignores the lengths in type names: varchar(32) does not cut a longer GoodId.
// SaleCount is already here, so upgrade step 1 adds nothing to a file made from this statement.
const char* const kCreateGoodInfo =
    "CREATE TABLE GoodInfo( Idx Integer primary key,  "
    "SearchId Int(11) default NULL,  GoodId varchar(32) NOT NULL,  "
    "GoodName varchar(512) default NULL,  UserName varchar(512) default NULL,  "
    "DateTime dateTime default NULL,  goodUrl varchar(255) default NULL,  "
    "picUrl varchar(255) default NULL,  price int(11) default NULL,  "
    "address varchar(255) default NULL,  IsEncrypt int(11) default NULL,  "
    "Status int(11) default NULL,  SaleCount int(11) default NULL,  "
    "Account varchar(128) default NULL,  AccountId varchar(128) default NULL,  "
    "IP varchar(50) default NULL);";

// Every column that upgrade steps 2 to 7 test for (GoodCat, DsrScore, LeftTime, AccountId,
// BucketID, SortType) is already present, so a freshly made file needs no TopInfo upgrade. Its
// price is float(32), REAL affinity in SQLite, while GoodInfo's price is int(11).
const char* const kCreateTopInfo =
    "CREATE TABLE TopInfo( Idx Integer primary key,  "
    "SearchId Int(11) default NULL,  GoodId varchar(32) NOT NULL,  "
    "GoodIdx Int(11) default NULL,  PageIdx Int(11) default NULL,  "
    "GoodName varchar(512) default NULL,  UserName varchar(512) default NULL,  "
    "KeyWord varchar(512) default NULL,  SaleCount int(11) default NULL,  "
    "price float(32) default NULL,  address varchar(255) default NULL,  "
    "picUrl varchar(255) default NULL,  DateTime dateTime default NULL,  "
    "SearchType Int(11) default NULL,  Category varchar(512) default NULL,  "
    "MainCat varchar(128) default NULL,  ShopName varchar(255) default NULL,  "
    "ShopUrl varchar(255) default NULL,  Credit varchar(16) default NULL,  "
    "ShopComm varchar(16) default NULL,  DscrScore varchar(16) default NULL,  "
    "DscrRatio varchar(16) default NULL,  SrvScore varchar(16) default NULL,  "
    "SrvRatio varchar(16) default NULL,  SpdScore varchar(16) default NULL,  "
    "SpdRatio varchar(16) default NULL,  LngScore varchar(32) default NULL,  "
    "LngRatio varchar(32) default NULL,  ArrivalScore varchar(32) default NULL,  "
    "ArrivalRatio varchar(32) default NULL,  BucketID Int(11) default NULL,  "
    "BucketCell Int(11) default NULL,  SortType Int(11) default NULL,  "
    "ListTime dateTime default NULL,  CreateTime dateTime default NULL,  "
    "LeftTime dateTime default NULL,  ViewCount Int(11) default NULL,  "
    "CollectCount Int(11) default NULL,  AllSaleCount Int(11) default NULL,  "
    "LocType varchar(128) default NULL,  Account varchar(128) default NULL,  "
    "AccountId varchar(128) default NULL,  DsrScore varchar(16) default NULL,  "
    "GoodCat varchar(128) default NULL,  IP varchar(50) default NULL);";

// Account falls back to the text 'unknown' rather than NULL when an insert leaves it out, as do
// CountInfo's UserName and MsgInfo's two account columns.
const char* const kCreateSearchInfo =
    "CREATE TABLE SearchInfo( Idx Integer primary key,  "
    "Account varchar(128) default 'unknown',  KeyWord varchar(512) default NULL,  "
    "EvalTotal int(11) default NULL,  SaleCount int(11) default NULL,  "
    "SaleTotal int(11) default NULL,  GoodCount int(11) default NULL,  "
    "GoodTotal int(11) default NULL,  AveragePrice float(32) default NULL,  "
    "DateTime dateTime default NULL,  IP varchar(50) default NULL);";

const char* const kCreateKeyWords =
    "CREATE TABLE KeyWords( Idx Integer primary key,  "
    "UserName varchar(512) default NULL,  KeyWord varchar(512) default NULL,  "
    "MaxPage int(11) default NULL,  Status int(11) default NULL,  "
    "DateTime dateTime default NULL,  rev1 int(11) default NULL,  "
    "rev2 varchar(512) default NULL,  Account varchar(128) default NULL,  "
    "AccountId varchar(128) default NULL,  IP varchar(50) default NULL);";

const char* const kCreateConfig =
    "CREATE TABLE Config( Idx Integer primary key,  "
    "Name varchar(512) default NULL,  Value varchar(512) default NULL,  "
    "Status int(11) default NULL,  DateTime dateTime default NULL,  "
    "rev1 int(11) default NULL,  rev2 varchar(512) default NULL);";

const char* const kCreateCountInfo =
    "CREATE TABLE CountInfo( Idx Integer primary key,  "
    "UserName varchar(128) default 'unknown',  "
    "GoodName varchar(512) default NULL,  GoodId varchar(32) default NULL,  "
    "CollectCount int(11) default NULL,  SaleCount int(11) default NULL,  "
    "ViewCount int(11) default NULL,  Inventory int(11) default NULL,  "
    "LowPrice float(32) default NULL,  Price float(32) default NULL,  "
    "AveragePrice float(32) default NULL,  DateTime dateTime default NULL,  "
    "Account varchar(128) default NULL,  AccountId varchar(128) default NULL,  "
    "IP varchar(50) default NULL);";

// Used twice: in the fresh-file batch, and through upgrade step 8 for a file that lacks the table.
// CountInfo, ShopInfo and MsgInfo are reused the same way.
const char* const kCreateKeyWordCategory =
    "CREATE TABLE KeyWordCategory( Idx Integer primary key,  "
    "CatId varchar(128) default NULL,  Category varchar(512) default NULL,  "
    "KeyWord varchar(512) default NULL,  Url varchar(512) default NULL,  "
    "NavLog varchar(512) default NULL,  Path varchar(512) default NULL,  "
    "Cps varchar(512) default NULL,  Frm varchar(512) default NULL,  "
    "Bcoffset int(11) default NULL,  TotalCount int(11) default NULL,  "
    "Status int(11) default NULL,  DateTime dateTime default NULL,  "
    "revInt int(11) default NULL,  revChar varchar(512) default NULL);";

const char* const kCreateShopInfo =
    "CREATE TABLE ShopInfo( Idx Integer primary key,  "
    "UserName varchar(512) default NULL,  UserId varchar(512) default NULL,  "
    "UserSign varchar(512) default NULL,  Url varchar(512) default NULL,  "
    "OpenDate dateTime default NULL,  Status int(11) default NULL,  "
    "UpDataTime dateTime default NULL,  DateTime dateTime default NULL,  "
    "Account varchar(128) default NULL,  AccountId varchar(128) default NULL,  "
    "IP varchar(50) default NULL);";

const char* const kCreateMsgInfo =
    "CREATE TABLE MsgInfo( Idx Integer primary key,  "
    "Account varchar(128) default 'unknown',  "
    "FromAccount varchar(128) default 'unknown',  "
    "Title varchar(512) default NULL,  Msg varchar(512) default NULL,  "
    "MsgType int(11) default NULL,  Status int(11) default NULL,  "
    "SendDate dateTime default NULL,  ReadDate dateTime default NULL,  "
    "DateTime dateTime default NULL,  AccountId varchar(128) default NULL,  "
    "IP varchar(50) default NULL);";

} // namespace

// None of the statements says IF NOT EXISTS, so the list suits only a file without tables. Run on
// a file that has any of them, the first duplicate CREATE fails and the whole batch rolls back.
const std::vector<std::string>& RankStore::CreateStatements() {
    // A function-local static is built once on first call, with thread-safe initialisation in
    // C++11, and is returned by reference afterwards.
    static const std::vector<std::string> statements{
        kCreateGoodInfo,  kCreateTopInfo,         kCreateSearchInfo, kCreateKeyWords, kCreateConfig,
        kCreateCountInfo, kCreateKeyWordCategory, kCreateShopInfo,   kCreateMsgInfo};
    return statements;
}

// Only inspects the file and executes nothing; the caller runs the list as one batch. An empty
// result means the file is current, which OpenForReading takes as its sign that the analysis
// connection alone will do. On a file with no table at all only steps 8 to 11 fire, so
// OpenRankStore uses CreateStatements there instead.
std::vector<std::string> RankStore::UpgradeStatements(SqliteDb& db) {
    // Table names are read once, before any statement runs, so every has() test sees the file as
    // it was.
    const std::vector<std::string> tables = db.TableNames();
    const auto has = [&](const char* table) { return ContainsName(tables, table); };
    std::vector<std::string> out;

    // 1
    if (has("GoodInfo") && !ContainsName(db.ColumnNames("GoodInfo"), "SaleCount")) {
        // Goodinfo differs in case from GoodInfo. SQLite matches table names without regard to
        // case, so this ALTER reaches the same table, as the Topinfo statements below do.
        out.emplace_back("ALTER TABLE Goodinfo ADD SaleCount int(11) default NULL;");
    }
    // 2-7 test TopInfo's columns as they were before any of these statements ran.
    if (has("TopInfo")) {
        // Example: a TopInfo lacking only BucketID and SortType yields five statements. Those are
        // two ALTERs and an Update for the bucket pair, then an ALTER and an Update for SortType.
        const std::vector<std::string> columns = db.ColumnNames("TopInfo");
        const auto lacks = [&](const char* column) { return !ContainsName(columns, column); };
        if (lacks("GoodCat")) {
            out.emplace_back("ALTER TABLE Topinfo ADD GoodCat varchar(128) default NULL;");
        }
        if (lacks("DsrScore")) {
            out.emplace_back("ALTER TABLE Topinfo ADD DsrScore varchar(16) default NULL;");
        }
        if (lacks("LeftTime")) {
            out.emplace_back("ALTER TABLE Topinfo ADD  LeftTime dateTime default NULL;");
        }
        // AccountId alone decides for all three columns: Account and LocType are added with it and
        // have no test of their own.
        if (lacks("AccountId")) {
            out.emplace_back("ALTER TABLE Topinfo ADD AccountId varchar(128) default NULL;");
            out.emplace_back("ALTER TABLE Topinfo ADD Account varchar(128) default NULL;");
            out.emplace_back("ALTER TABLE Topinfo ADD LocType varchar(128) default NULL;");
        }
        if (lacks("BucketID")) {
            out.emplace_back("ALTER TABLE Topinfo ADD BucketID Int(11) default NULL;");
            out.emplace_back("ALTER TABLE Topinfo ADD BucketCell Int(11) default NULL;");
            // Follows its two ALTERs because the columns must exist first. It gives every existing
            // row 0 instead of NULL; rows inserted later get what the insert supplies, or NULL.
            out.emplace_back("Update Topinfo Set BucketID=0, BucketCell=0;");
        }
        if (lacks("SortType")) {
            out.emplace_back("ALTER TABLE Topinfo ADD SortType int(11) default NULL;");
            out.emplace_back("Update Topinfo Set SortType=0;");
        }
    }
    // 8-11
    if (!has("KeyWordCategory")) out.emplace_back(kCreateKeyWordCategory);
    // Tables that older files lack are created whole. The plain CREATE cannot collide, because
    // has() found the table absent.
    if (!has("CountInfo")) out.emplace_back(kCreateCountInfo);
    if (!has("ShopInfo")) out.emplace_back(kCreateShopInfo);
    if (!has("MsgInfo")) out.emplace_back(kCreateMsgInfo);
    return out;
}

} // namespace sorvex
