// Loaded with LD_PRELOAD into the program (by tests/protocols/batch/fault_injection.py, and by the tests that
// kill a write part-way): it sees each call that opens for writing, writes, syncs (or starts a file's
// write-back), renames, removes, makes or cuts a file under the folders named in R9_FAULT_DIRS (separated
// by ':'), numbers these calls per kind, appends a line for each to R9_FAULT_LOG ("kind<TAB>number<TAB>
// function<TAB>result<TAB>path[<TAB>second path]", result 0 or the error number), and fails the call
// numbered R9_FAULT_WHEN of kind R9_FAULT_KIND with error R9_FAULT_ERRNO, marking its line "INJECTED". With
// R9_FAULT_ACTION=kill that call is not failed: the process is killed (SIGKILL) before it is made, as a
// power cut or a flat battery stops the program, so that what it leaves on disk can be played back. With
// R9_FAULT_KIND=any the calls of every kind are numbered in one count as well, and R9_FAULT_WHEN picks
// from that count. While the file named R9_FAULT_FULL stands, every write there fails with no space, as on
// a full disk, whatever its number: the test fills the disk and frees it by making and removing that file,
// at the moments it chooses.
// With R9_FAULT_KIND=read the opens for reading (a folder's too) are numbered and logged as well, as kind
// "read", and the one numbered R9_FAULT_WHEN fails: a page or folder that cannot be read. They are left out
// otherwise, so that the other kinds' counts and logs stay as they were.
// With R9_FAULT_FLOCK set to an error number, every exclusive flock and every byte-range lock (fcntl) of a file under
// the watched folders fails with it, as on a file system that refuses locks (ENOLCK); with R9_FAULT_FLOCK_READONLY
// set too, only an exclusive flock on a descriptor open for reading does, as an NFS client refuses it (EBADF).
// These are neither numbered nor logged.
// With R9_FAULT_MATCH set, R9_FAULT_WHEN counts only the calls of R9_FAULT_KIND whose path holds that text: the
// second write of a page, say, whatever the other calls before it.
// With R9_FAULT_SYNCED naming a folder, every fsync or fdatasync of a watched file that succeeds leaves there a
// copy of what the file then holds, named by the call's number in the count over every kind: what a power cut
// right after keeps of it. A folder's sync leaves none (its names are in the log).
// With R9_FAULT_ACTION=wait the call picked is neither failed nor the process killed: the program stops before it
// until the file named R9_FAULT_GATE stands, having made the file R9_FAULT_GATE.reached, so that a test can act
// at that moment (another program's write between a play-back's look at a page and its write) and then let it go.
// With R9_FAULT_BUSY naming a file, that file is made as soon as an exclusive flock of a watched file finds it
// held by another: the program is waiting for a lock, not writing past it.
// With R9_FAULT_CLOCK set to seconds since 1970, the wall clock stands still at the start of that second (the
// program's timers run on the monotonic clock): a program started so enters in the very second another did.
// A path filter is what strace's own injection lacks: it counts every write, the event loop's included,
// and its -P filter takes exact names only, while the program writes temporaries of random names and pages
// named by the time.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

enum Kind { OPEN, WRITE, SYNC, RENAME, UNLINK, MKDIR, TRUNCATE, READ, KINDS };
static const char *const kind_names[KINDS] = {"open", "write", "sync", "rename", "unlink", "mkdir", "truncate", "read"};

static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static unsigned long counts[KINDS];
static unsigned long every;          // the calls of all kinds, in one count
static unsigned long matched[KINDS]; // the calls whose path holds R9_FAULT_MATCH, per kind

// The real function of that name, the one after this library.
#define REAL(name) ((__typeof__(&name))real(#name))
static void *real(const char *name) {
    return dlsym(RTLD_NEXT, name);
}

// The absolute form of `path`, relative to the folder open as `dirfd` or to the current folder.
static int absolute(int dirfd, const char *path, char *out, size_t size) {
    if (!path)
        return 0;
    if (path[0] == '/')
        return snprintf(out, size, "%s", path) < (int)size;
    char base[PATH_MAX];
    if (dirfd == AT_FDCWD) {
        if (!getcwd(base, sizeof base))
            return 0;
    } else {
        char link[64];
        snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
        const ssize_t length = readlink(link, base, sizeof base - 1);
        if (length < 0)
            return 0;
        base[length] = 0;
    }
    return snprintf(out, size, "%s/%s", base, path) < (int)size;
}

static int fd_path(int fd, char *out, size_t size) {
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, out, size - 1);
    if (length < 0)
        return 0;
    out[length] = 0;
    return out[0] == '/';
}

// Whether the path lies in one of the folders watched.
static int watched(const char *path) {
    const char *dirs = getenv("R9_FAULT_DIRS");
    if (!dirs || !path)
        return 0;
    for (const char *dir = dirs; *dir;) {
        const char *end = strchr(dir, ':');
        const size_t length = end ? (size_t)(end - dir) : strlen(dir);
        if (length && strncmp(path, dir, length) == 0 && (path[length] == '/' || path[length] == 0))
            return 1;
        if (!end)
            break;
        dir = end + 1;
    }
    return 0;
}

static void append_log(const char *line, size_t length) {
    const char *name = getenv("R9_FAULT_LOG");
    if (!name)
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, name, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    for (size_t done = 0; done < length;) {
        const long put = syscall(SYS_write, fd, line + done, length - done);
        if (put <= 0)
            break;
        done += (size_t)put;
    }
    syscall(SYS_close, fd);
}

// Makes an empty file of that name, outside the watched calls.
static void make_file(const char *name) {
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, name, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0)
        syscall(SYS_close, fd);
}

// Tells that the call is reached and waits until R9_FAULT_GATE stands.
static void wait_at_gate(void) {
    const char *gate = getenv("R9_FAULT_GATE");
    if (!gate)
        return;
    char reached[PATH_MAX];
    snprintf(reached, sizeof reached, "%s.reached", gate);
    make_file(reached);
    const struct timespec pause = {0, 10 * 1000 * 1000};
    while (syscall(SYS_faccessat, AT_FDCWD, gate, F_OK, 0) != 0)
        syscall(SYS_nanosleep, &pause, NULL);
}

// A call of `kind` on the watched `path`: its number, and whether it is the one to fail.
struct Call {
    int watched;
    int inject;
    int full; // failed as on a full disk
    unsigned long number;
    unsigned long overall; // in the count over every kind
    enum Kind kind;
    const char *function;
    char path[PATH_MAX];
    char second[PATH_MAX];
};

static void begin(struct Call *call, enum Kind kind, const char *function) {
    call->watched = watched(call->path) || (call->second[0] && watched(call->second));
    call->inject = 0;
    call->kind = kind;
    call->function = function;
    if (!call->watched)
        return;
    const char *match = getenv("R9_FAULT_MATCH");
    const int matching = match && (strstr(call->path, match) || strstr(call->second, match));
    pthread_mutex_lock(&lock);
    call->number = ++counts[kind];
    const unsigned long overall = call->overall = ++every;
    const unsigned long match_number = matching ? ++matched[kind] : 0;
    pthread_mutex_unlock(&lock);
    const char *full = getenv("R9_FAULT_FULL");
    if (kind == WRITE && full && access(full, F_OK) == 0) {
        call->inject = call->full = 1;
        return;
    }
    const char *which = getenv("R9_FAULT_KIND");
    const char *when = getenv("R9_FAULT_WHEN");
    if (!which || !when)
        return;
    if (match)
        call->inject = matching && strcmp(which, kind_names[kind]) == 0 && strtoul(when, NULL, 10) == match_number;
    else if (strcmp(which, "any") == 0)
        call->inject = strtoul(when, NULL, 10) == overall;
    else
        call->inject = strcmp(which, kind_names[kind]) == 0 && strtoul(when, NULL, 10) == call->number;
    const char *action = getenv("R9_FAULT_ACTION");
    if (call->inject && action && strcmp(action, "wait") == 0) {
        call->inject = 0;
        wait_at_gate();
    }
}

// Logs the call with its result, the error number of a failure.
static void end(const struct Call *call, int failed) {
    if (!call->watched)
        return;
    const int error = failed ? errno : 0;
    char line[3 * PATH_MAX];
    const int length =
        snprintf(line, sizeof line, "%s\t%lu\t%s\t%s%d\t%s%s%s\n", kind_names[call->kind], call->number, call->function,
                 call->inject ? "INJECTED " : "", error, call->path, call->second[0] ? "\t" : "", call->second);
    append_log(line, length < (int)sizeof line ? (size_t)length : sizeof line - 1);
    errno = error;
}

// Fails the call that is the one, or a write on the full disk, untouched; or, to be killed at the one, logs it
// and dies before making it.
static int injected(const struct Call *call) {
    const char *action = getenv("R9_FAULT_ACTION");
    if (!call->full && action && strcmp(action, "kill") == 0) {
        errno = 0;
        end(call, 0);
        syscall(SYS_kill, syscall(SYS_getpid), SIGKILL);
    }
    const char *error = getenv("R9_FAULT_ERRNO");
    errno = call->full ? ENOSPC : error ? atoi(error) : EIO;
    end(call, 1);
    return -1;
}

static int writes(int flags) {
    return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0;
}

static int reads_counted(void) {
    const char *which = getenv("R9_FAULT_KIND");
    return which && strcmp(which, "read") == 0;
}

// An open for writing, or for reading where those are counted: the injected failure happens before the file
// is touched.
static int opened(enum Kind kind, const char *function, int dirfd, const char *path, int flags,
                  int (*open_call)(int, const char *, int, mode_t), mode_t mode) {
    struct Call call = {0};
    if (!writes(flags) && reads_counted())
        kind = READ;
    if (writes(flags) || kind == READ)
        absolute(dirfd, path, call.path, sizeof call.path);
    begin(&call, kind, function);
    if (call.inject)
        return injected(&call);
    const int result = open_call(dirfd, path, flags, mode);
    end(&call, result < 0);
    return result;
}

// Fails the call when it is the one, else makes it and logs its result: a call on a path, or on a descriptor.
#define PATH_CALL(kind_, function_, dirfd_, path_, second_dirfd_, second_path_, real_call)                             \
    do {                                                                                                               \
        struct Call call = {0};                                                                                        \
        absolute(dirfd_, path_, call.path, sizeof call.path);                                                          \
        absolute(second_dirfd_, second_path_, call.second, sizeof call.second);                                        \
        begin(&call, kind_, function_);                                                                                \
        if (call.inject)                                                                                               \
            return injected(&call);                                                                                    \
        const __typeof__(real_call) result = real_call;                                                                \
        end(&call, result < 0);                                                                                        \
        return result;                                                                                                 \
    } while (0)

#define FD_CALL(kind_, function_, fd_, real_call)                                                                      \
    do {                                                                                                               \
        struct Call call = {0};                                                                                        \
        fd_path(fd_, call.path, sizeof call.path);                                                                     \
        begin(&call, kind_, function_);                                                                                \
        if (call.inject)                                                                                               \
            return injected(&call);                                                                                    \
        const __typeof__(real_call) result = real_call;                                                                \
        end(&call, result < 0);                                                                                        \
        return result;                                                                                                 \
    } while (0)

static mode_t mode_of(int flags, va_list arguments) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(arguments, mode_t) : 0;
}

static int real_open(int dirfd, const char *path, int flags, mode_t mode) {
    (void)dirfd;
    return REAL(open)(path, flags, mode);
}
static int real_open64(int dirfd, const char *path, int flags, mode_t mode) {
    (void)dirfd;
    return REAL(open64)(path, flags, mode);
}
static int real_openat(int dirfd, const char *path, int flags, mode_t mode) {
    return REAL(openat)(dirfd, path, flags, mode);
}
static int real_openat64(int dirfd, const char *path, int flags, mode_t mode) {
    return REAL(openat64)(dirfd, path, flags, mode);
}

int open(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(OPEN, "open", AT_FDCWD, path, flags, real_open, mode);
}

int open64(const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(OPEN, "open64", AT_FDCWD, path, flags, real_open64, mode);
}

int openat(int dirfd, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(OPEN, "openat", dirfd, path, flags, real_openat, mode);
}

int openat64(int dirfd, const char *path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    const mode_t mode = mode_of(flags, arguments);
    va_end(arguments);
    return opened(OPEN, "openat64", dirfd, path, flags, real_openat64, mode);
}

// The fortified forms a two-argument open compiles to.
int __open_2(const char *path, int flags) {
    return opened(OPEN, "__open_2", AT_FDCWD, path, flags, real_open, 0);
}
int __open64_2(const char *path, int flags) {
    return opened(OPEN, "__open64_2", AT_FDCWD, path, flags, real_open64, 0);
}
int __openat_2(int dirfd, const char *path, int flags) {
    return opened(OPEN, "__openat_2", dirfd, path, flags, real_openat, 0);
}
int __openat64_2(int dirfd, const char *path, int flags) {
    return opened(OPEN, "__openat64_2", dirfd, path, flags, real_openat64, 0);
}

int creat(const char *path, mode_t mode) {
    return opened(OPEN, "creat", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, real_open, mode);
}
int creat64(const char *path, mode_t mode) {
    return opened(OPEN, "creat64", AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC, real_open64, mode);
}

ssize_t write(int fd, const void *data, size_t size) {
    FD_CALL(WRITE, "write", fd, REAL(write)(fd, data, size));
}
ssize_t pwrite(int fd, const void *data, size_t size, off_t offset) {
    FD_CALL(WRITE, "pwrite", fd, REAL(pwrite)(fd, data, size, offset));
}
ssize_t pwrite64(int fd, const void *data, size_t size, off64_t offset) {
    FD_CALL(WRITE, "pwrite64", fd, REAL(pwrite64)(fd, data, size, offset));
}
ssize_t writev(int fd, const struct iovec *vector, int count) {
    FD_CALL(WRITE, "writev", fd, REAL(writev)(fd, vector, count));
}

// What a file synced by `call` holds now, copied into the R9_FAULT_SYNCED folder under the call's number.
static void keep_synced(const struct Call *call, int fd) {
    const char *folder = getenv("R9_FAULT_SYNCED");
    struct stat status;
    if (!folder || !call->watched || fstat(fd, &status) != 0 || !S_ISREG(status.st_mode))
        return;
    char source[64], target[PATH_MAX];
    snprintf(source, sizeof source, "/proc/self/fd/%d", fd);
    snprintf(target, sizeof target, "%s/%lu", folder, call->overall);
    const int from = (int)syscall(SYS_openat, AT_FDCWD, source, O_RDONLY | O_CLOEXEC);
    const int to = (int)syscall(SYS_openat, AT_FDCWD, target, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    char buffer[65536];
    long got;
    while (from >= 0 && to >= 0 && (got = syscall(SYS_read, from, buffer, sizeof buffer)) > 0)
        for (long done = 0, put; done < got; done += put)
            if ((put = syscall(SYS_write, to, buffer + done, got - done)) <= 0)
                break;
    if (from >= 0)
        syscall(SYS_close, from);
    if (to >= 0)
        syscall(SYS_close, to);
}

// A file's sync, its content kept when asked for.
#define SYNC_CALL(function_, fd_, real_call)                                                                           \
    do {                                                                                                               \
        struct Call call = {0};                                                                                        \
        fd_path(fd_, call.path, sizeof call.path);                                                                     \
        begin(&call, SYNC, function_);                                                                                 \
        if (call.inject)                                                                                               \
            return injected(&call);                                                                                    \
        const int result = real_call;                                                                                  \
        if (result == 0)                                                                                               \
            keep_synced(&call, fd_);                                                                                   \
        end(&call, result < 0);                                                                                        \
        return result;                                                                                                 \
    } while (0)

int fsync(int fd) {
    SYNC_CALL("fsync", fd, REAL(fsync)(fd));
}
int fdatasync(int fd) {
    SYNC_CALL("fdatasync", fd, REAL(fdatasync)(fd));
}
int sync_file_range(int fd, off64_t offset, off64_t size, unsigned int flags) {
    FD_CALL(SYNC, "sync_file_range", fd, REAL(sync_file_range)(fd, offset, size, flags));
}

// A sync of a whole file system, or of all of them, writes the watched folders back too, whatever the
// descriptor it is given: it is logged under the first watched folder when its own path is not watched.
static void whole(struct Call *call) {
    const char *dirs = getenv("R9_FAULT_DIRS");
    if (dirs && !watched(call->path))
        snprintf(call->path, sizeof call->path, "%.*s", (int)strcspn(dirs, ":"), dirs);
}

int syncfs(int fd) {
    struct Call call = {0};
    fd_path(fd, call.path, sizeof call.path);
    whole(&call);
    begin(&call, SYNC, "syncfs");
    if (call.inject)
        return injected(&call);
    const int result = REAL(syncfs)(fd);
    end(&call, result < 0);
    return result;
}

void sync(void) {
    struct Call call = {0};
    whole(&call);
    begin(&call, SYNC, "sync");
    if (call.inject) {
        injected(&call); // sync cannot fail: a call picked for failure is only logged
        return;
    }
    REAL(sync)();
    end(&call, 0);
}

int rename(const char *from, const char *to) {
    PATH_CALL(RENAME, "rename", AT_FDCWD, from, AT_FDCWD, to, REAL(rename)(from, to));
}
int renameat(int fromfd, const char *from, int tofd, const char *to) {
    PATH_CALL(RENAME, "renameat", fromfd, from, tofd, to, REAL(renameat)(fromfd, from, tofd, to));
}
int renameat2(int fromfd, const char *from, int tofd, const char *to, unsigned int flags) {
    PATH_CALL(RENAME, "renameat2", fromfd, from, tofd, to, REAL(renameat2)(fromfd, from, tofd, to, flags));
}

int unlink(const char *path) {
    PATH_CALL(UNLINK, "unlink", AT_FDCWD, path, AT_FDCWD, NULL, REAL(unlink)(path));
}
int unlinkat(int dirfd, const char *path, int flags) {
    PATH_CALL(UNLINK, "unlinkat", dirfd, path, AT_FDCWD, NULL, REAL(unlinkat)(dirfd, path, flags));
}
int remove(const char *path) {
    PATH_CALL(UNLINK, "remove", AT_FDCWD, path, AT_FDCWD, NULL, REAL(remove)(path));
}
int rmdir(const char *path) {
    PATH_CALL(UNLINK, "rmdir", AT_FDCWD, path, AT_FDCWD, NULL, REAL(rmdir)(path));
}

int mkdir(const char *path, mode_t mode) {
    PATH_CALL(MKDIR, "mkdir", AT_FDCWD, path, AT_FDCWD, NULL, REAL(mkdir)(path, mode));
}
int mkdirat(int dirfd, const char *path, mode_t mode) {
    PATH_CALL(MKDIR, "mkdirat", dirfd, path, AT_FDCWD, NULL, REAL(mkdirat)(dirfd, path, mode));
}

int ftruncate(int fd, off_t length) {
    FD_CALL(TRUNCATE, "ftruncate", fd, REAL(ftruncate)(fd, length));
}
int ftruncate64(int fd, off64_t length) {
    FD_CALL(TRUNCATE, "ftruncate64", fd, REAL(ftruncate64)(fd, length));
}
int truncate(const char *path, off_t length) {
    PATH_CALL(TRUNCATE, "truncate", AT_FDCWD, path, AT_FDCWD, NULL, REAL(truncate)(path, length));
}
int truncate64(const char *path, off64_t length) {
    PATH_CALL(TRUNCATE, "truncate64", AT_FDCWD, path, AT_FDCWD, NULL, REAL(truncate64)(path, length));
}

// The error R9_FAULT_FLOCK gives a lock of the file, or 0 where the lock is to be tried.
static int lock_refused(int fd) {
    const char *fail = getenv("R9_FAULT_FLOCK");
    char path[PATH_MAX];
    if (!fail || !fd_path(fd, path, sizeof path) || !watched(path))
        return 0;
    const int flags = (int)syscall(SYS_fcntl, fd, F_GETFL);
    return !getenv("R9_FAULT_FLOCK_READONLY") || (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) ? atoi(fail) : 0;
}

int flock(int fd, int operation) {
    const int refused = (operation & LOCK_EX) ? lock_refused(fd) : 0;
    if (refused) {
        errno = refused;
        return -1;
    }
    char path[PATH_MAX];
    const int result = REAL(flock)(fd, operation);
    const char *busy = getenv("R9_FAULT_BUSY");
    if (result != 0 && errno == EWOULDBLOCK && busy && (operation & LOCK_EX) && fd_path(fd, path, sizeof path) &&
        watched(path)) {
        make_file(busy);
        errno = EWOULDBLOCK;
    }
    return result;
}

// A byte-range lock (a program's hold on what it has open) is refused as flock is on a file system without locks;
// the refusal of a descriptor open for reading is an exclusive flock's only.
static int byte_lock(int command) {
    return (command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
            command == F_OFD_SETLKW || command == F_OFD_GETLK) &&
           !getenv("R9_FAULT_FLOCK_READONLY");
}

int fcntl(int fd, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    const int refused = byte_lock(command) ? lock_refused(fd) : 0;
    if (refused) {
        errno = refused;
        return -1;
    }
    return REAL(fcntl)(fd, command, argument);
}
// One function under both names, as the C library's own on a 64-bit system, where a caller built with large file
// offsets calls fcntl64.
int fcntl64(int fd, int command, ...) __attribute__((alias("fcntl")));

// The wall clock at the second R9_FAULT_CLOCK names, where it is set.
static void fixed_second(clockid_t clock, struct timespec *time) {
    const char *second = getenv("R9_FAULT_CLOCK");
    if (second && (clock == CLOCK_REALTIME || clock == CLOCK_REALTIME_COARSE)) {
        time->tv_sec = (time_t)strtoll(second, NULL, 10);
        time->tv_nsec = 0;
    }
}

int clock_gettime(clockid_t clock, struct timespec *time) {
    const int result = REAL(clock_gettime)(clock, time);
    if (result == 0)
        fixed_second(clock, time);
    return result;
}

int gettimeofday(struct timeval *restrict value, void *restrict zone) {
    struct timespec now;
    const int result = clock_gettime(CLOCK_REALTIME, &now);
    if (result == 0) {
        value->tv_sec = now.tv_sec;
        value->tv_usec = now.tv_nsec / 1000;
    }
    if (zone)
        memset(zone, 0, sizeof(struct timezone));
    return result;
}

time_t time(time_t *out) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (out)
        *out = now.tv_sec;
    return now.tv_sec;
}
