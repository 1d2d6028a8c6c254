// libcurl, loaded the first time a transfer needs it. Most runs of sorvex-cli only read
// the database, and libcurl with the thirty libraries it pulls in (TLS, Kerberos, LDAP,
// ...) costs about 25 ms of loading and relocation at every start: more than the whole
// answer of a typical history query. The program calls libcurl's API as usual; these
// definitions take the calls and pass them on to the library once it is loaded.
#define CURL_DISABLE_TYPECHECK // the wrappers below define the functions the macros wrap
#include <curl/curl.h>

#include <dlfcn.h>

#include <cstdarg>
#include <mutex>

namespace {

struct Curl {
    void* library = nullptr;
    template <typename F> F Get(const char* name) const {
        return library == nullptr ? nullptr : reinterpret_cast<F>(dlsym(library, name));
    }
};

const Curl& Library() {
    static Curl curl;
    static std::once_flag once;
    std::call_once(once, [] { curl.library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL); });
    return curl;
}

// The named function of the loaded library, looked up once.
#define SORVEX_CURL_FN(name)                                                                      \
    static const auto fn = Library().Get<decltype(&::name)>(#name)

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
