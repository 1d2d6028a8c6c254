# Every third-party library comes from the system (Debian packages); nothing is downloaded.
find_package(PkgConfig REQUIRED)
find_package(SQLite3 REQUIRED)
# SQLite's static archive from the same package, when there is one: calls into a shared
# libsqlite3 go through the PLT, and so do its calls to its own exported functions (a
# statement's step and every column read). Linked in, a full load of a year of sightings
# takes a few per cent less CPU (docs/performance.md). The Debian package keeps the shared
# library, as the distribution wants.
option(SORVEX_STATIC_SQLITE "Link SQLite's static archive when the system has one" ON)
if(SORVEX_STATIC_SQLITE AND NOT SORVEX_PACKAGED AND NOT WIN32)
    get_filename_component(_sqlite_dir "${SQLite3_LIBRARY}" DIRECTORY)
    find_file(SORVEX_SQLITE_ARCHIVE libsqlite3.a PATHS "${_sqlite_dir}" NO_DEFAULT_PATH)
    if(SORVEX_SQLITE_ARCHIVE)
        set_target_properties(SQLite::SQLite3 PROPERTIES
            IMPORTED_LOCATION "${SORVEX_SQLITE_ARCHIVE}"
            INTERFACE_LINK_LIBRARIES "Threads::Threads;${CMAKE_DL_LIBS};m")
    endif()
endif()
find_package(CURL REQUIRED)
# libpq: the fleet's shared database (sorvex-cli only; the window program does not link it).
if(NOT WIN32)
    find_package(PostgreSQL REQUIRED)
endif()
find_package(ZLIB REQUIRED)
find_package(simdjson REQUIRED)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-8)
find_package(Threads REQUIRED)
find_package(OpenSSL 3 REQUIRED COMPONENTS Crypto)
# The log layer (core/support/log.*) is the only user; no other file includes spdlog.
find_package(spdlog REQUIRED)
# libsecret reaches the desktop keyring, which keeps the password of Chromium's and Chrome's
# "v11" cookie values; without it the program builds and reports those values as unread.
option(SORVEX_WITH_LIBSECRET "Read keyring-protected browser cookies through libsecret" ON)
if(SORVEX_WITH_LIBSECRET AND NOT WIN32)
    pkg_check_modules(LIBSECRET QUIET IMPORTED_TARGET libsecret-1)
endif()
if(SORVEX_BUILD_TESTS OR SORVEX_BUILD_BENCH)
    pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
endif()
if(SORVEX_BUILD_TESTS)
    find_package(GTest REQUIRED)
    include(GoogleTest)
endif()
if(SORVEX_BUILD_BENCH)
    find_package(benchmark REQUIRED)
endif()
if(SORVEX_BUILD_GUI)
    find_package(Qt6 REQUIRED COMPONENTS Widgets Charts Test)
endif()
