// libcurl, loaded the first time a transfer needs it. Most runs of sorvex-cli only read
// the database, and libcurl with the thirty libraries it pulls in (TLS, Kerberos, LDAP,
// ...) costs every start of the program its loading and relocation (docs/performance.md
// has the figures). The program calls libcurl's API as usual; these definitions take the
// calls and pass them on through one table of the functions used, filled when the library
// is loaded: all of them or none, so a library without one of them counts as not loaded.
#define CURL_DISABLE_TYPECHECK // the wrappers below define the functions the macros wrap
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>

namespace {

// Every libcurl function the program calls. A call of another one fails to link: the
// program is not linked with libcurl.
#define SORVEX_CURL_FUNCTIONS(X)                                                                   \
    X(curl_easy_init)                                                                              \
    X(curl_easy_cleanup)                                                                           \
    X(curl_easy_setopt)                                                                            \
    X(curl_easy_getinfo)                                                                           \
    X(curl_easy_strerror)                                                                          \
    X(curl_free)                                                                                   \
    X(curl_slist_append)                                                                           \
    X(curl_slist_free_all)                                                                         \
    X(curl_share_init)                                                                             \
    X(curl_share_setopt)                                                                           \
    X(curl_share_cleanup)                                                                          \
    X(curl_multi_init)                                                                             \
    X(curl_multi_add_handle)                                                                       \
    X(curl_multi_remove_handle)                                                                    \
    X(curl_multi_perform)                                                                          \
    X(curl_multi_poll)                                                                             \
    X(curl_multi_info_read)                                                                        \
    X(curl_multi_cleanup)                                                                          \
    X(curl_url)                                                                                    \
    X(curl_url_cleanup)                                                                            \
    X(curl_url_set)                                                                                \
    X(curl_url_get)

struct CurlTable {
#define SORVEX_CURL_MEMBER(name) decltype(&::name) name = nullptr;
    SORVEX_CURL_FUNCTIONS(SORVEX_CURL_MEMBER)
#undef SORVEX_CURL_MEMBER
};

// The table of the loaded library, or null when it could not be loaded or lacks a function.
const CurlTable* Table() {
    static const CurlTable* const table = []() -> const CurlTable* {
        void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return nullptr;
        static CurlTable loaded;
        bool complete = true;
#define SORVEX_CURL_LOOKUP(name)                                                                   \
    loaded.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                      \
    complete = complete && loaded.name != nullptr;
        SORVEX_CURL_FUNCTIONS(SORVEX_CURL_LOOKUP)
#undef SORVEX_CURL_LOOKUP
        if (!complete) {
            dlclose(library);
            return nullptr;
        }
        return &loaded;
    }();
    return table;
}

// The named function of the table, null when libcurl is not loaded.
#define SORVEX_CURL_FN(name) const auto fn = Table() != nullptr ? Table()->name : nullptr

} // namespace

extern "C" {

CURL* curl_easy_init(void) {
    SORVEX_CURL_FN(curl_easy_init);
    return fn ? fn() : nullptr;
}

void curl_easy_cleanup(CURL* curl) {
    SORVEX_CURL_FN(curl_easy_cleanup);
    if (fn) fn(curl);
}

CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    SORVEX_CURL_FN(curl_easy_setopt);
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, option);
    CURLcode rc;
    // The option's number tells the type of its one argument.
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        rc = fn(curl, option, va_arg(args, long));
    } else if (option >= CURLOPTTYPE_OFF_T && option < CURLOPTTYPE_BLOB) {
        rc = fn(curl, option, va_arg(args, curl_off_t));
    } else {
        rc = fn(curl, option, va_arg(args, void*)); // data and function pointers
    }
    va_end(args);
    return rc;
}

CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    SORVEX_CURL_FN(curl_easy_getinfo);
    if (!fn) return CURLE_FAILED_INIT;
    va_list args;
    va_start(args, info);
    const CURLcode rc = fn(curl, info, va_arg(args, void*)); // always where to put the answer
    va_end(args);
    return rc;
}

const char* curl_easy_strerror(CURLcode code) {
    SORVEX_CURL_FN(curl_easy_strerror);
    return fn ? fn(code) : "libcurl (libcurl.so.4) could not be loaded";
}

void curl_free(void* p) {
    SORVEX_CURL_FN(curl_free);
    if (fn) fn(p);
}

struct curl_slist* curl_slist_append(struct curl_slist* list, const char* text) {
    SORVEX_CURL_FN(curl_slist_append);
    return fn ? fn(list, text) : nullptr;
}

void curl_slist_free_all(struct curl_slist* list) {
    SORVEX_CURL_FN(curl_slist_free_all);
    if (fn) fn(list);
}

CURLSH* curl_share_init(void) {
    SORVEX_CURL_FN(curl_share_init);
    return fn ? fn() : nullptr;
}

CURLSHcode curl_share_setopt(CURLSH* share, CURLSHoption option, ...) {
    SORVEX_CURL_FN(curl_share_setopt);
    if (!fn) return CURLSHE_NOT_BUILT_IN;
    va_list args;
    va_start(args, option);
    CURLSHcode rc;
    if (option == CURLSHOPT_SHARE || option == CURLSHOPT_UNSHARE) {
        rc = fn(share, option, va_arg(args, int)); // a curl_lock_data value
    } else {
        rc = fn(share, option, va_arg(args, void*));
    }
    va_end(args);
    return rc;
}

CURLSHcode curl_share_cleanup(CURLSH* share) {
    SORVEX_CURL_FN(curl_share_cleanup);
    return fn ? fn(share) : CURLSHE_INVALID;
}

CURLM* curl_multi_init(void) {
    SORVEX_CURL_FN(curl_multi_init);
    return fn ? fn() : nullptr;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* curl) {
    SORVEX_CURL_FN(curl_multi_add_handle);
    return fn ? fn(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* curl) {
    SORVEX_CURL_FN(curl_multi_remove_handle);
    return fn ? fn(multi, curl) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    SORVEX_CURL_FN(curl_multi_perform);
    return fn ? fn(multi, running) : CURLM_BAD_HANDLE;
}

CURLMcode curl_multi_poll(CURLM* multi, struct curl_waitfd extra[], unsigned int count,
                          int timeoutMs, int* ready) {
    SORVEX_CURL_FN(curl_multi_poll);
    return fn ? fn(multi, extra, count, timeoutMs, ready) : CURLM_BAD_HANDLE;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    SORVEX_CURL_FN(curl_multi_info_read);
    return fn ? fn(multi, queued) : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    SORVEX_CURL_FN(curl_multi_cleanup);
    return fn ? fn(multi) : CURLM_BAD_HANDLE;
}

CURLU* curl_url(void) {
    SORVEX_CURL_FN(curl_url);
    return fn ? fn() : nullptr;
}

void curl_url_cleanup(CURLU* url) {
    SORVEX_CURL_FN(curl_url_cleanup);
    if (fn) fn(url);
}

CURLUcode curl_url_set(CURLU* url, CURLUPart part, const char* content, unsigned int flags) {
    SORVEX_CURL_FN(curl_url_set);
    return fn ? fn(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

CURLUcode curl_url_get(CURLU* url, CURLUPart part, char** content, unsigned int flags) {
    SORVEX_CURL_FN(curl_url_get);
    return fn ? fn(url, part, content, flags) : CURLUE_OUT_OF_MEMORY;
}

} // extern "C"
