/*
 * The serving loop shared by the Modbus slaves of the tests and of the demo:
 * a libmodbus slave, RTU on a tty or TCP on 127.0.0.1, serving one register
 * map until it is told to quit or its standard input closes.
 *
 *   <program> (--rtu TTY [--baud N] [--parity N|E|O] [--data N] [--stop N]
 *              | --tcp PORT) [--slave ID] [--set AREA:ADDR=V[,V...]]... [--keep]
 *
 * AREA is co (coils), di (discrete inputs), hr (holding registers) or
 * ir (input registers); every area has 65536 entries. TCP port 0 picks a
 * free port. Once it serves, it prints "ready rtu TTY" or
 * "ready tcp 127.0.0.1 PORT". Control lines on standard input, each answered
 * by one line on standard output ("ok ..." or "error ..."):
 *   mute | unmute            stop answering (requests are read and dropped) / answer again
 *   get AREA ADDR COUNT      "ok v1 v2 ..." in decimal
 *   set AREA ADDR V [V...]   change the map
 *   stats                    "ok requests N answered A dropped D"
 *   quit
 * The control lines are read in the same loop that serves requests, so an
 * answered "mute" or "get" is exact: nothing is served in between.
 * End of standard input ends the program (unless --keep).
 */
#include "ModbusServe.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

enum { AreaSize = 65536, MaxClients = 16, LineMax = 4096 };

typedef struct Options {
    const char *tty;
    int baud;
    char parity;
    int dataBits;
    int stopBits;
    int tcpPort; /* -1: RTU */
    int slave;
    int keep;
} Options;

typedef struct Server {
    const ModbusServeConfig *config;
    modbus_t *ctx;
    modbus_mapping_t *map;
    int listenFd; /* TCP only */
    int clients[MaxClients];
    int muted;
    unsigned long requests;
    unsigned long answered;
    unsigned long dropped;
    char line[LineMax];
    size_t lineLen;
    int quit;
} Server;

static void usage(const char *program)
{
    fprintf(stderr,
            "usage: %s (--rtu TTY [--baud N] [--parity N|E|O] [--data N] [--stop N]"
            " | --tcp PORT) [--slave ID] [--set AREA:ADDR=V[,V...]]... [--keep]\n",
            program);
}

static int parseLong(const char *text, long min, long max, long *out)
{
    char *end = NULL;
    errno = 0;
    const long v = strtol(text, &end, 0);
    if (errno != 0 || end == text || *end != '\0' || v < min || v > max)
        return 0;
    *out = v;
    return 1;
}

/* Sets COUNT values of one area starting at ADDR; bits take any non-zero value as on. */
static int storeValues(modbus_mapping_t *map, const char *area, long addr, const long *values, int count)
{
    if (addr < 0 || addr + count > AreaSize)
        return 0;
    for (int i = 0; i < count; ++i) {
        const long v = values[i];
        if (strcmp(area, "hr") == 0)
            map->tab_registers[addr + i] = (uint16_t)v;
        else if (strcmp(area, "ir") == 0)
            map->tab_input_registers[addr + i] = (uint16_t)v;
        else if (strcmp(area, "co") == 0)
            map->tab_bits[addr + i] = v ? 1 : 0;
        else if (strcmp(area, "di") == 0)
            map->tab_input_bits[addr + i] = v ? 1 : 0;
        else
            return 0;
    }
    return 1;
}

static long readValue(const modbus_mapping_t *map, const char *area, long addr)
{
    if (strcmp(area, "hr") == 0)
        return map->tab_registers[addr];
    if (strcmp(area, "ir") == 0)
        return map->tab_input_registers[addr];
    if (strcmp(area, "co") == 0)
        return map->tab_bits[addr];
    return map->tab_input_bits[addr];
}

static int isArea(const char *area)
{
    return strcmp(area, "hr") == 0 || strcmp(area, "ir") == 0 || strcmp(area, "co") == 0
        || strcmp(area, "di") == 0;
}

/* "--set hr:100=1,2,0x10" */
static int applyPreset(modbus_mapping_t *map, const char *spec)
{
    char buf[LineMax];
    if (strlen(spec) >= sizeof buf)
        return 0;
    strcpy(buf, spec);
    char *colon = strchr(buf, ':');
    char *equal = strchr(buf, '=');
    if (!colon || !equal || equal < colon)
        return 0;
    *colon = '\0';
    *equal = '\0';
    long addr = 0;
    if (!isArea(buf) || !parseLong(colon + 1, 0, AreaSize - 1, &addr))
        return 0;
    long values[256];
    int count = 0;
    char *save = NULL;
    for (char *tok = strtok_r(equal + 1, ",", &save); tok; tok = strtok_r(NULL, ",", &save)) {
        if (count == 256 || !parseLong(tok, -32768, 65535, &values[count]))
            return 0;
        ++count;
    }
    return count > 0 && storeValues(map, buf, addr, values, count);
}

static int parseOptions(int argc, char **argv, Options *o, modbus_mapping_t *map)
{
    for (int i = 1; i < argc; ++i) {
        const char *a = argv[i];
        const char *v = (i + 1 < argc) ? argv[i + 1] : NULL;
        long n = 0;
        if (strcmp(a, "--keep") == 0) {
            o->keep = 1;
            continue;
        }
        if (!v)
            return 0;
        ++i;
        if (strcmp(a, "--rtu") == 0)
            o->tty = v;
        else if (strcmp(a, "--tcp") == 0 && parseLong(v, 0, 65535, &n))
            o->tcpPort = (int)n;
        else if (strcmp(a, "--baud") == 0 && parseLong(v, 50, 4000000, &n))
            o->baud = (int)n;
        else if (strcmp(a, "--parity") == 0 && strlen(v) == 1 && strchr("NEO", v[0]))
            o->parity = v[0];
        else if (strcmp(a, "--data") == 0 && parseLong(v, 5, 8, &n))
            o->dataBits = (int)n;
        else if (strcmp(a, "--stop") == 0 && parseLong(v, 1, 2, &n))
            o->stopBits = (int)n;
        else if (strcmp(a, "--slave") == 0 && parseLong(v, 1, 247, &n))
            o->slave = (int)n;
        else if (strcmp(a, "--set") == 0 && applyPreset(map, v))
            continue;
        else
            return 0;
    }
    return (o->tty != NULL) != (o->tcpPort >= 0);
}

static long long nowMs(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

static void reply(const char *fmt, const char *text)
{
    printf(fmt, text);
    fflush(stdout);
}

static void commandGet(Server *s, const char *area, const char *addrText, const char *countText)
{
    long addr = 0;
    long count = 0;
    if (!isArea(area) || !parseLong(addrText, 0, AreaSize - 1, &addr)
        || !parseLong(countText, 1, AreaSize, &count) || addr + count > AreaSize) {
        reply("error %s\n", "bad get");
        return;
    }
    fputs("ok", stdout);
    for (long i = 0; i < count; ++i)
        printf(" %ld", readValue(s->map, area, addr + i));
    fputc('\n', stdout);
    fflush(stdout);
}

static void commandSet(Server *s, char **words, int n)
{
    long addr = 0;
    long values[256];
    const int count = n - 3;
    if (count < 1 || count > 256 || !isArea(words[1]) || !parseLong(words[2], 0, AreaSize - 1, &addr)) {
        reply("error %s\n", "bad set");
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!parseLong(words[3 + i], -32768, 65535, &values[i])) {
            reply("error %s\n", "bad value");
            return;
        }
    }
    if (!storeValues(s->map, words[1], addr, values, count)) {
        reply("error %s\n", "out of range");
        return;
    }
    reply("ok%s\n", "");
}

static void runCommand(Server *s, char *line)
{
    char *words[260];
    int n = 0;
    char *save = NULL;
    for (char *tok = strtok_r(line, " \t\r", &save); tok && n < 260; tok = strtok_r(NULL, " \t\r", &save))
        words[n++] = tok;
    if (n == 0)
        return;
    if (strcmp(words[0], "mute") == 0 || strcmp(words[0], "unmute") == 0) {
        s->muted = strcmp(words[0], "mute") == 0;
        reply("ok %s\n", words[0]);
    } else if (strcmp(words[0], "get") == 0 && n == 4) {
        commandGet(s, words[1], words[2], words[3]);
    } else if (strcmp(words[0], "set") == 0) {
        commandSet(s, words, n);
    } else if (strcmp(words[0], "stats") == 0) {
        printf("ok requests %lu answered %lu dropped %lu\n", s->requests, s->answered, s->dropped);
        fflush(stdout);
    } else if (strcmp(words[0], "quit") == 0) {
        reply("ok %s\n", "quit");
        s->quit = 1;
    } else {
        reply("error unknown command %s\n", words[0]);
    }
}

/* Returns 0 at end of input. */
static int readControl(Server *s)
{
    char chunk[512];
    const ssize_t got = read(STDIN_FILENO, chunk, sizeof chunk);
    if (got < 0)
        return errno == EINTR || errno == EAGAIN;
    if (got == 0)
        return 0;
    for (ssize_t i = 0; i < got && !s->quit; ++i) {
        if (chunk[i] == '\n') {
            s->line[s->lineLen] = '\0';
            runCommand(s, s->line);
            s->lineLen = 0;
        } else if (s->lineLen + 1 < sizeof s->line) {
            s->line[s->lineLen++] = chunk[i];
        }
    }
    return 1;
}

/* One request from the line or socket selected in the context. Returns -1 when
 * the peer is gone (TCP) or the line failed for good. */
static int serveOne(Server *s)
{
    uint8_t query[MODBUS_MAX_ADU_LENGTH];
    const int rc = modbus_receive(s->ctx, query);
    if (rc > 0) {
        ++s->requests;
        if (s->muted) {
            ++s->dropped;
        } else if (modbus_reply(s->ctx, query, rc, s->map) >= 0) {
            ++s->answered;
        }
        return 0;
    }
    if (rc == 0)
        return 0; /* addressed to another station */
    /* Framing, CRC and time-out errors are resynchronised by libmodbus; a
     * vanished peer or a dead line is not. */
    if (errno == ECONNRESET || errno == EBADF || errno == EIO || errno == EPIPE || errno == ENOTCONN)
        return -1;
    /* On TCP a framing error leaves the stream out of step: drop the client. */
    return s->listenFd >= 0 ? -1 : 0;
}

static int openRtu(Server *s, const Options *o)
{
    s->ctx = modbus_new_rtu(o->tty, o->baud, o->parity, o->dataBits, o->stopBits);
    if (!s->ctx || modbus_set_slave(s->ctx, o->slave) != 0 || modbus_connect(s->ctx) != 0) {
        fprintf(stderr, "%s: cannot open %s: %s\n", s->config->name, o->tty, modbus_strerror(errno));
        return 0;
    }
    printf("ready rtu %s\n", o->tty);
    fflush(stdout);
    return 1;
}

static int openTcp(Server *s, const Options *o)
{
    s->ctx = modbus_new_tcp("127.0.0.1", o->tcpPort);
    if (!s->ctx)
        return 0;
    modbus_set_slave(s->ctx, o->slave);
    s->listenFd = modbus_tcp_listen(s->ctx, MaxClients);
    struct sockaddr_in addr;
    socklen_t len = sizeof addr;
    if (s->listenFd < 0 || getsockname(s->listenFd, (struct sockaddr *)&addr, &len) != 0) {
        fprintf(stderr, "%s: cannot listen on port %d: %s\n", s->config->name, o->tcpPort,
                errno == EADDRINUSE ? "the port is taken" : modbus_strerror(errno));
        return 0;
    }
    printf("ready tcp 127.0.0.1 %u\n", (unsigned)ntohs(addr.sin_port));
    fflush(stdout);
    return 1;
}

static void acceptClient(Server *s)
{
    const int fd = accept(s->listenFd, NULL, NULL);
    if (fd < 0)
        return;
    for (int i = 0; i < MaxClients; ++i) {
        if (s->clients[i] < 0) {
            s->clients[i] = fd;
            return;
        }
    }
    close(fd);
}

static int buildSet(const Server *s, int controlOpen, fd_set *set)
{
    int maxFd = -1;
    FD_ZERO(set);
    if (controlOpen) {
        FD_SET(STDIN_FILENO, set);
        maxFd = STDIN_FILENO;
    }
    if (s->listenFd < 0) {
        const int fd = modbus_get_socket(s->ctx);
        FD_SET(fd, set);
        return fd > maxFd ? fd : maxFd;
    }
    FD_SET(s->listenFd, set);
    maxFd = s->listenFd > maxFd ? s->listenFd : maxFd;
    for (int i = 0; i < MaxClients; ++i) {
        if (s->clients[i] >= 0) {
            FD_SET(s->clients[i], set);
            maxFd = s->clients[i] > maxFd ? s->clients[i] : maxFd;
        }
    }
    return maxFd;
}

/* Calls the configured tick once its period has passed. */
static void tickIfDue(Server *s, long long start, long long *next)
{
    const ModbusServeConfig *c = s->config;
    if (!c->tick || c->tickMs <= 0)
        return;
    const long long now = nowMs();
    if (now < *next)
        return;
    c->tick(s->map, now - start);
    while (*next <= now)
        *next += c->tickMs;
}

static int serveLoop(Server *s, int keep)
{
    int controlOpen = 1;
    const long long start = nowMs();
    long long nextTick = start;
    tickIfDue(s, start, &nextTick);
    while (!s->quit) {
        fd_set set;
        const int maxFd = buildSet(s, controlOpen, &set);
        struct timeval timeout;
        struct timeval *wait = NULL;
        if (s->config->tick && s->config->tickMs > 0) {
            long long left = nextTick - nowMs();
            if (left < 0)
                left = 0;
            timeout.tv_sec = (time_t)(left / 1000);
            timeout.tv_usec = (suseconds_t)((left % 1000) * 1000);
            wait = &timeout;
        }
        const int ready = select(maxFd + 1, &set, NULL, NULL, wait);
        if (ready >= 0)
            tickIfDue(s, start, &nextTick);
        if (ready == 0)
            continue;
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return 1;
        }
        if (controlOpen && FD_ISSET(STDIN_FILENO, &set) && !readControl(s)) {
            if (!keep)
                return 0;
            controlOpen = 0;
        }
        if (s->listenFd < 0) {
            if (FD_ISSET(modbus_get_socket(s->ctx), &set) && serveOne(s) < 0) {
                fprintf(stderr, "%s: line failed: %s\n", s->config->name, modbus_strerror(errno));
                return 1;
            }
            continue;
        }
        if (FD_ISSET(s->listenFd, &set))
            acceptClient(s);
        for (int i = 0; i < MaxClients; ++i) {
            if (s->clients[i] < 0 || !FD_ISSET(s->clients[i], &set))
                continue;
            modbus_set_socket(s->ctx, s->clients[i]);
            if (serveOne(s) < 0) {
                close(s->clients[i]);
                s->clients[i] = -1;
            }
        }
    }
    return 0;
}

int modbusServeMain(int argc, char **argv, const ModbusServeConfig *config)
{
    signal(SIGPIPE, SIG_IGN);
    Options o = { NULL, 115200, 'N', 8, 1, -1, 1, 0 };
    Server s;
    memset(&s, 0, sizeof s);
    s.config = config;
    s.listenFd = -1;
    for (int i = 0; i < MaxClients; ++i)
        s.clients[i] = -1;
    s.map = modbus_mapping_new(AreaSize, AreaSize, AreaSize, AreaSize);
    if (!s.map)
        return 2;
    if (config->preset)
        config->preset(s.map);
    if (config->defaultTcpPort > 0)
        o.tcpPort = config->defaultTcpPort;
    if (config->defaultTcpPort > 0 && argc > 1) {
        for (int i = 1; i < argc; ++i) {
            if (strcmp(argv[i], "--rtu") == 0)
                o.tcpPort = -1;
        }
    }
    if (!parseOptions(argc, argv, &o, s.map)) {
        usage(config->name);
        modbus_mapping_free(s.map);
        return 2;
    }
    const int opened = o.tty ? openRtu(&s, &o) : openTcp(&s, &o);
    int rc = 2;
    if (opened) {
        /* A pty has no line timing: a byte time-out only matters for a cut
         * frame, and an exception answer must not wait long before its flush. */
        modbus_set_error_recovery(s.ctx, MODBUS_ERROR_RECOVERY_PROTOCOL);
        modbus_set_byte_timeout(s.ctx, 0, 100000);
        modbus_set_response_timeout(s.ctx, 0, 50000);
        rc = serveLoop(&s, o.keep);
    }
    for (int i = 0; i < MaxClients; ++i) {
        if (s.clients[i] >= 0)
            close(s.clients[i]);
    }
    if (s.listenFd >= 0)
        close(s.listenFd);
    if (s.ctx) {
        modbus_close(s.ctx);
        modbus_free(s.ctx);
    }
    modbus_mapping_free(s.map);
    return rc;
}
