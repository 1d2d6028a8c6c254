// A small RAII layer over libpq: one connection, its results, its transactions. Every
// failure throws DbError with PostgreSQL's own message; text goes both ways as UTF-8
// (the connection's client encoding is set so). Parameters are passed as text, NULL
// when a std::nullopt is given.
//
//     PgConnection db(url);
//     PgTransaction t(db);
//     auto r = db.Exec("select idx from runs where keyword = $1", {keyword});
//     for (int row = 0; row < r.Rows(); ++row) use(r.Int64(row, 0));
//     t.Commit(); // leaving the scope without it rolls back
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct pg_conn;
struct pg_result;

namespace sorvex {

using PgParam = std::optional<std::string>;

// A database address with its password replaced by "***", for logs and screens:
// "postgresql://fleet:***@db.lan/sorvex", "host=db password=*** dbname=sorvex".
std::string MaskPassword(std::string_view url);

class PgResult {
public:
    explicit PgResult(pg_result* result) : result_(result) {}
    ~PgResult();
    PgResult(PgResult&& other) noexcept : result_(other.result_) { other.result_ = nullptr; }
    PgResult& operator=(PgResult&& other) noexcept;
    PgResult(const PgResult&) = delete;
    PgResult& operator=(const PgResult&) = delete;

    int Rows() const;
    bool IsNull(int row, int column) const;
    std::string Text(int row, int column) const;   // "" for NULL
    std::int64_t Int64(int row, int column) const; // 0 for NULL
    double Double(int row, int column) const;      // 0 for NULL
    // The number of rows an UPDATE, INSERT or DELETE touched.
    std::int64_t Affected() const;

private:
    pg_result* result_ = nullptr;
};

class PgConnection {
public:
    PgConnection() = default;
    // Connects at once; throws DbError (the message never holds the password).
    explicit PgConnection(const std::string& url);
    ~PgConnection();
    PgConnection(PgConnection&& other) noexcept;
    PgConnection& operator=(PgConnection&& other) noexcept;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;

    void Connect(const std::string& url);
    void Close();
    bool IsOpen() const { return conn_ != nullptr; }
    // False once the server went away (a restart, a dropped link).
    bool Healthy() const;
    const std::string& Url() const { return url_; }

    // Runs one statement with parameters $1, $2, ...; a statement without parameters may
    // hold several commands.
    PgResult Exec(std::string_view sql, const std::vector<PgParam>& params = {});

    // LISTEN on a channel, then: waits up to ms for a notification on any channel listened
    // to; true when one came (all that came are consumed).
    void Listen(const std::string& channel);
    bool WaitForNotice(int ms);

    // True while a transaction is open on the connection.
    bool InTransaction() const;

private:
    pg_conn* Require() const;
    [[noreturn]] void Fail(const std::string& what) const;

    pg_conn* conn_ = nullptr;
    std::string url_;
};

// A transaction: begun by the constructor, committed by Commit(), rolled back by the
// destructor otherwise (never throwing, and leaving alone a connection that is gone).
class PgTransaction {
public:
    explicit PgTransaction(PgConnection& db);
    ~PgTransaction();
    PgTransaction(const PgTransaction&) = delete;
    PgTransaction& operator=(const PgTransaction&) = delete;
    void Commit();

private:
    PgConnection& db_;
    bool open_ = true;
};

} // namespace sorvex
