/* Loaded before a program (LD_PRELOAD), it makes every dlopen of libcurl fail, as on a
   system without the library. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <string.h>

void* dlopen(const char* file, int mode) {
    typedef void* (*Open)(const char*, int);
    static Open next = NULL;
    if (file != NULL && strstr(file, "libcurl") != NULL) return NULL;
    if (next == NULL) next = (Open)dlsym(RTLD_NEXT, "dlopen");
    return next != NULL ? next(file, mode) : NULL;
}
