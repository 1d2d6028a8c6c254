// sorvex-cli fleet and worker: a fleet of search hosts sharing one PostgreSQL database.
// "fleet init" makes or upgrades its tables, "fleet add|remove|list" keeps the monitored
// pairs, "fleet status" shows the hosts and the queue, and "worker" is one searching host.
#include "cli/cli_context.h"
#include "cli/fleet_options.h"
#include "cli/input_checks.h"
#include "core/fleet/fleet_worker.h"
#include "core/fleet/job_queue.h"
#include "core/fleet/pg_db.h"
#include "core/fleet/pg_schema.h"
#include "core/platform/settings.h"
#include "core/support/json_line.h"
#include "core/support/log.h"
#include "core/support/text.h"

#include <CLI/CLI.hpp>

#include <unistd.h>

#include <atomic>
#include <csignal>
#include <iostream>

namespace sorvex::cli {
namespace {

// Stop flag shared between the signal handler and the running FleetWorker, which gets it by
// reference and checks it itself, so a stop request ends the loop only where the worker looks at
// it.
std::atomic<bool> workerStop{false};

// Does nothing but raise the flag: the worker, not the handler, decides when it is at a point
// where it can stop.
extern "C" void OnWorkerStop(int) {
    workerStop = true;
}

// Options of fleet add and remove; remove reads only db, user and keyword. The pages text is
// turned into a number only in Add, and every is in minutes.
struct FleetOptions {
    std::string db;
    std::string user;
    std::string keyword;
    std::string pages = "最大值";
    int every = 60;
};

// The lease, cool and retry defaults come from a default-built QueueTimes, so a worker started
// without --lease, --cool or --retry runs with the queue's own values.
struct WorkerCliOptions {
    std::string db;
    std::string name;
    std::string sourceIp;
    int leaseSeconds = QueueTimes{}.LeaseSeconds;
    int coolSeconds = QueueTimes{}.CoolSeconds;
    int retrySeconds = QueueTimes{}.RetryBaseSeconds;
    bool once = false;
};

// The URL is resolved by FleetDatabaseUrl: --db when given, else [Fleet] Database of the settings,
// else a UsageError before any connection is tried.
PgConnection ConnectFleet(const CliContext& context, const std::string& dbOption) {
    return PgConnection(FleetDatabaseUrl(context, dbOption));
}

// The buffer starts zeroed and gethostname may fill only size-1 bytes, so the last byte stays a
// terminator even if the name is cut short. A failing call or an empty name gives "host".
std::string ThisHostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "host";
    return name;
}

// Creates or upgrades the fleet tables and prints one JSON line with the masked URL, the version
// found before and the version the schema now has. Because the password is masked, the output can
// be logged.
void Init(const CliContext& context, const std::string& dbOption) {
    const std::string url = FleetDatabaseUrl(context, dbOption);
    PgConnection db(url);
    const int before = MigrateFleetDatabase(db);
    std::cout << JsonLine()
                     .Add("database", MaskPassword(url))
                     .Add("versionBefore", before)
                     .Add("version", FleetSchemaVersion())
                     .Str()
              << std::endl;
}

// Every check runs before any connection is made, so bad input never touches the database. The
// pages text goes through ToIntDef with 0 as its default, and std::max turns any negative result
// into 0. For example "5" gives 5, and "-3" gives 0. The pair is normalized here the same way
// Remove normalizes it, so a later remove typed the same way finds it.
void Add(const CliContext& context, const FleetOptions& o) {
    CheckPairTexts(o.user, o.keyword, o.pages);
    const std::string user = Trim(o.user);
    // Keywords are kept as the keyword boxes save them: trimmed, ASCII letters lower.
    const std::string keyword = LowerAscii(Trim(o.keyword));
    if (user.empty() || keyword.empty()) throw UsageError("--user and --keyword must not be empty");
    if (o.every < 1) throw UsageError("--every must be at least 1 minute");
    PgConnection db = ConnectFleet(context, o.db);
    RequireFleetSchema(db);
    // AddPair is also how an existing pair gets new pages and interval values, as the help of
    // fleet add says.
    JobQueue(db, "").AddPair(user, keyword, std::max(0, ToIntDef(o.pages, 0)), o.every);
}

// The pair is trimmed and its keyword lower-cased exactly as Add stores it. A pair not found is no
// exception: the message goes to stderr, the exit code becomes 1, and nothing else is printed.
void Remove(CliContext& context, const FleetOptions& o) {
    PgConnection db = ConnectFleet(context, o.db);
    RequireFleetSchema(db);
    if (!JobQueue(db, "").RemovePair(Trim(o.user), LowerAscii(Trim(o.keyword)))) {
        std::cerr << "no such pair: " << o.user << " / " << o.keyword << std::endl;
        context.exitCode = 1;
    }
}

// One JSON line per monitored pair, in the order Pairs returns them.
void List(const CliContext& context, const std::string& dbOption) {
    PgConnection db = ConnectFleet(context, dbOption);
    RequireFleetSchema(db);
    for (const auto& p : JobQueue(db, "").Pairs()) {
        std::cout << JsonLine()
                         .Add("UserName", p.UserName)
                         .Add("KeyWord", p.KeyWord)
                         .Add("MaxPage", p.MaxPage)
                         .Add("EveryMinutes", p.IntervalMinutes)
                         .Add("Due", p.Due)
                         .Add("LastDone", p.LastDone)
                         .Add("Host", p.Host)
                         .Add("Attempts", p.Attempts)
                         .Add("LastError", p.LastError)
                         .Str()
                  << '\n';
    }
    // Lines end with '\n' rather than endl, so the output is flushed once here and not once per
    // pair.
    std::cout.flush();
}

// Prints one JSON line with the queue counts and the hosts nested as an array.
void Status(const CliContext& context, const std::string& dbOption) {
    PgConnection db = ConnectFleet(context, dbOption);
    RequireFleetSchema(db);
    // Status is read once, so the counts and the hosts all come from that single call.
    const FleetStatus status = JobQueue(db, "").Status();
    std::vector<JsonLine> hosts;
    for (const auto& h : status.Hosts) {
        // Each host becomes a JsonLine object. PagesLastHour is printed under the name
        // PagesPerHour.
        hosts.push_back(JsonLine()
                            .Add("Name", h.Name)
                            .Add("Address", h.Address)
                            .Add("LastSeen", h.LastSeen)
                            .Add("CoolingUntil", h.CoolingUntil)
                            .Add("PagesPerHour", h.PagesLastHour));
    }
    std::cout << JsonLine()
                     .Add("Pairs", status.Pairs)
                     .Add("JobsDue", status.JobsDue)
                     .Add("JobsRunning", status.JobsRunning)
                     .Add("JobsFailing", status.JobsFailing)
                     .Add("Hosts", hosts)
                     .Str()
              << std::endl;
}

// Builds WorkerOptions from the options and settings, installs the stop handlers, and blocks in
// Run until the worker returns. Host name order: --name, then [Fleet] Host, then the machine name.
// With no --name and an empty Host on a machine named alpha, the name is alpha.
void Worker(const CliContext& context, const WorkerCliOptions& o) {
    const std::string dir = context.ProgramDirectory();
    const Settings settings = LoadSettings(dir);
    WorkerOptions options;
    options.programDir = dir;
    options.databaseUrl = FleetDatabaseUrl(context, o.db);
    options.hostName = !o.name.empty()               ? o.name
                       : !settings.FleetHost.empty() ? settings.FleetHost
                                                     : ThisHostName();
    options.sourceAddress = o.sourceIp;
    options.times.LeaseSeconds = o.leaseSeconds;
    options.times.CoolSeconds = o.coolSeconds;
    options.times.RetryBaseSeconds = o.retrySeconds;
    // --once makes the worker return when nothing is due or held, instead of waiting for more
    // work.
    options.exitWhenIdle = o.once;
    // Cleared before every run, so a stop left over from an earlier worker in this process does
    // not end the new one at once.
    workerStop = false;
    // SIGTERM (systemd's stop) and Ctrl-C: the keyword being searched is finished first.
    std::signal(SIGTERM, OnWorkerStop);
    std::signal(SIGINT, OnWorkerStop);
    FleetWorker(options, workerStop).Run();
    // After Run returns, SIGTERM and SIGINT go back to their default actions, so a later signal
    // ends the process as usual.
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
}

// Shared by add and remove, so both take the pair under the same two required options.
void AddPairOptions(CLI::App& cmd, FleetOptions& o) {
    cmd.add_option("--user", o.user, "IM name of the monitored seller")->required();
    cmd.add_option("--keyword", o.keyword, "Keyword")->required();
}

} // namespace

// Each subcommand gets its own options object in a shared_ptr that its callback captures, so the
// options outlive this function. The context is captured by reference and must outlive the app.
// With require_subcommand(1), a bare "fleet" is a usage error.
void RegisterFleetCommands(CLI::App& app, CliContext& context) {
    auto* fleet = app.add_subcommand(
        "fleet", "A fleet of search hosts on one PostgreSQL database: its pairs and queue");
    fleet->require_subcommand(1);

    auto* init = fleet->add_subcommand("init", "Create the fleet's tables, or upgrade them");
    auto i = std::make_shared<std::string>();
    AddDbOption(*init, *i);
    init->callback([&context, i] { Init(context, *i); });

    auto* add = fleet->add_subcommand("add", "Monitor a pair (or change its pages and interval)");
    auto a = std::make_shared<FleetOptions>();
    AddDbOption(*add, a->db);
    AddPairOptions(*add, *a);
    add->add_option("--pages", a->pages, "Page limit (default 最大值)");
    add->add_option("--every", a->every, "Minutes between searches of the pair (default 60)");
    add->callback([&context, a] { Add(context, *a); });

    auto* remove = fleet->add_subcommand("remove", "Stop monitoring a pair");
    auto r = std::make_shared<FleetOptions>();
    AddDbOption(*remove, r->db);
    AddPairOptions(*remove, *r);
    remove->callback([&context, r] { Remove(context, *r); });

    auto* list = fleet->add_subcommand("list", "The monitored pairs and their jobs, as JSON Lines");
    auto l = std::make_shared<std::string>();
    AddDbOption(*list, *l);
    list->callback([&context, l] { List(context, *l); });

    auto* status = fleet->add_subcommand("status", "Hosts, jobs due, running and failing");
    auto s = std::make_shared<std::string>();
    AddDbOption(*status, *s);
    status->callback([&context, s] { Status(context, *s); });

    auto* worker = app.add_subcommand(
        "worker", "Search the fleet's due pairs from this host until stopped (SIGTERM finishes "
                  "the keyword first)");
    auto w = std::make_shared<WorkerCliOptions>();
    AddDbOption(*worker, w->db);
    worker->add_option("--name", w->name,
                       "This host's name in the fleet ([Fleet] Host, else "
                       "the machine's name)");
    worker->add_option("--source-ip", w->sourceIp,
                       "Local address the searches leave from ([Fleet] SourceAddress)");
    worker->add_option("--lease", w->leaseSeconds, "Seconds a claimed job is held (default 900)")
        ->check(CLI::Range(1, 86400));
    worker
        ->add_option("--cool", w->coolSeconds,
                     "Seconds the host rests after a sign-in page (default 1800)")
        ->check(CLI::Range(0, 604800));
    worker
        ->add_option("--retry", w->retrySeconds,
                     "Seconds before a failed search is tried again, doubling (default 60)")
        ->check(CLI::Range(1, 86400));
    worker->add_flag("--once", w->once, "End when no job is due or held (one round)");
    worker->callback([&context, w] { Worker(context, *w); });
}

// A non-empty --db is used as given, and the settings file is then not read at all.
std::string FleetDatabaseUrl(const CliContext& context, const std::string& dbOption) {
    if (!dbOption.empty()) return dbOption;
    const Settings settings = LoadSettings(context.ProgramDirectory());
    if (settings.FleetDatabase.empty())
        throw UsageError("no fleet database: give --db postgresql://... or set [Fleet] Database "
                         "in sorvex.ini");
    return settings.FleetDatabase;
}

// Registers --db on the given command; the value is resolved later by FleetDatabaseUrl.
void AddDbOption(CLI::App& cmd, std::string& db) {
    cmd.add_option("--db", db,
                   "The fleet's PostgreSQL database (postgresql://user@host/db); default "
                   "[Fleet] Database of sorvex.ini");
}

} // namespace sorvex::cli
