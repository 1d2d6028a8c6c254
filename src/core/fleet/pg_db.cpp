#include "core/fleet/pg_db.h"

#include "core/support/errors.h"

#include <libpq-fe.h>
#include <poll.h>

#include <cerrno>
#include <cstdlib>

namespace sorvex {
namespace {

std::string Trimmed(const char* message) {
    std::string text = message != nullptr ? message : "";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Masks the value after each "password=" (keyword/value form or a query parameter).
std::string MaskKeywordPasswords(std::string text) {
    std::size_t at = 0;
    while ((at = text.find("password=", at)) != std::string::npos) {
        const std::size_t from = at + 9;
        std::size_t to = from;
        if (to < text.size() && text[to] == '\'') {
            to = text.find('\'', to + 1);
            to = to == std::string::npos ? text.size() : to + 1;
        } else {
            while (to < text.size() && text[to] != ' ' && text[to] != '&')
                ++to;
        }
        text.replace(from, to - from, "***");
        at = from + 3;
    }
    return text;
}

} // namespace

std::string MaskPassword(std::string_view url) {
    std::string text(url);
    const auto scheme = text.find("://");
    if (scheme != std::string::npos) {
        const std::size_t authority = scheme + 3;
        const std::size_t end = text.find_first_of("/?", authority);
        const std::size_t at = text.rfind('@', end == std::string::npos ? text.size() : end);
        if (at != std::string::npos && at > authority) {
            const std::size_t colon = text.find(':', authority);
            if (colon != std::string::npos && colon < at)
                text.replace(colon + 1, at - colon - 1, "***");
        }
    }
    return MaskKeywordPasswords(std::move(text));
}

PgResult::~PgResult() {
    if (result_ != nullptr) PQclear(result_);
}

PgResult& PgResult::operator=(PgResult&& other) noexcept {
    if (this != &other) {
        if (result_ != nullptr) PQclear(result_);
        result_ = other.result_;
        other.result_ = nullptr;
    }
    return *this;
}

int PgResult::Rows() const {
    return result_ != nullptr ? PQntuples(result_) : 0;
}

bool PgResult::IsNull(int row, int column) const {
    return PQgetisnull(result_, row, column) != 0;
}

std::string PgResult::Text(int row, int column) const {
    if (IsNull(row, column)) return {};
    return std::string(PQgetvalue(result_, row, column),
                       static_cast<std::size_t>(PQgetlength(result_, row, column)));
}

std::int64_t PgResult::Int64(int row, int column) const {
    if (IsNull(row, column)) return 0;
    return std::strtoll(PQgetvalue(result_, row, column), nullptr, 10);
}

double PgResult::Double(int row, int column) const {
    if (IsNull(row, column)) return 0;
    return std::strtod(PQgetvalue(result_, row, column), nullptr);
}

std::int64_t PgResult::Affected() const {
    const char* n = result_ != nullptr ? PQcmdTuples(result_) : "";
    return n[0] == '\0' ? 0 : std::strtoll(n, nullptr, 10);
}

PgConnection::PgConnection(const std::string& url) {
    Connect(url);
}

PgConnection::~PgConnection() {
    Close();
}

PgConnection::PgConnection(PgConnection&& other) noexcept
    : conn_(other.conn_), url_(std::move(other.url_)) {
    other.conn_ = nullptr;
}

PgConnection& PgConnection::operator=(PgConnection&& other) noexcept {
    if (this != &other) {
        Close();
        conn_ = other.conn_;
        url_ = std::move(other.url_);
        other.conn_ = nullptr;
    }
    return *this;
}

void PgConnection::Connect(const std::string& url) {
    Close();
    url_ = url;
    pg_conn* conn = PQconnectdb(url.c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string message = Trimmed(PQerrorMessage(conn));
        PQfinish(conn);
        throw DbError("cannot connect to " + MaskPassword(url) + ": " + MaskPassword(message));
    }
    conn_ = conn;
    // Texts are UTF-8 on our side whatever the server's default is; notices stay quiet.
    Exec("set client_encoding to 'UTF8'; set client_min_messages to warning");
}

void PgConnection::Close() {
    if (conn_ != nullptr) PQfinish(conn_);
    conn_ = nullptr;
}

bool PgConnection::Healthy() const {
    return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

pg_conn* PgConnection::Require() const {
    if (conn_ == nullptr) throw DbError("the database connection is closed");
    return conn_;
}

void PgConnection::Fail(const std::string& what) const {
    throw DbError(what.empty() ? "the database connection failed" : what);
}

PgResult PgConnection::Exec(std::string_view sql, const std::vector<PgParam>& params) {
    pg_conn* conn = Require();
    const std::string text(sql);
    pg_result* raw = nullptr;
    if (params.empty()) {
        raw = PQexec(conn, text.c_str());
    } else {
        std::vector<const char*> values;
        values.reserve(params.size());
        for (const auto& p : params)
            values.push_back(p ? p->c_str() : nullptr);
        raw = PQexecParams(conn, text.c_str(), static_cast<int>(values.size()), nullptr,
                           values.data(), nullptr, nullptr, 0);
    }
    PgResult result(raw);
    const auto status = raw != nullptr ? PQresultStatus(raw) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
        Fail(Trimmed(raw != nullptr ? PQresultErrorMessage(raw) : PQerrorMessage(conn)));
    }
    return result;
}

void PgConnection::Listen(const std::string& channel) {
    Exec("listen " + channel);
}

bool PgConnection::WaitForNotice(int ms) {
    pg_conn* conn = Require();
    const auto consume = [conn] {
        bool any = false;
        while (PGnotify* notice = PQnotifies(conn)) {
            any = true;
            PQfreemem(notice);
        }
        return any;
    };
    if (consume()) return true;
    pollfd fd{PQsocket(conn), POLLIN, 0};
    if (fd.fd < 0) Fail("the database connection is gone");
    const int ready = poll(&fd, 1, ms);
    if (ready < 0 && errno != EINTR) Fail("waiting for the database failed");
    if (ready <= 0) return false;
    if (PQconsumeInput(conn) == 0) Fail(Trimmed(PQerrorMessage(conn)));
    return consume();
}

bool PgConnection::InTransaction() const {
    return conn_ != nullptr && PQtransactionStatus(conn_) != PQTRANS_IDLE &&
           PQtransactionStatus(conn_) != PQTRANS_UNKNOWN;
}

PgTransaction::PgTransaction(PgConnection& db) : db_(db) {
    db_.Exec("begin");
}

PgTransaction::~PgTransaction() {
    if (!open_) return;
    try {
        if (db_.Healthy()) db_.Exec("rollback");
    } catch (const DbError&) {
        // The server ended it already (a dropped connection rolls back on its side).
    }
}

void PgTransaction::Commit() {
    db_.Exec("commit");
    open_ = false;
}

} // namespace sorvex
