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
 *   requests                 "ok F F ..." the function codes (hex) of the requests served since the last time
 * With --link-header (RTU) the serving loop frames the line itself (each
 * request at its function's length, the list codes' by their header) and answers the serial list codes too, their
 * header of one-byte (0) or two-byte (2) counts; "badcrc" damages the next
 * answer's CRC, "stations N [M...]" names the stations answered from then on.
 *   writes refuse [FIRST COUNT] | writes accept
 *                            (TCP) answer write requests (those touching entries FIRST..FIRST+COUNT-1
 *                            when given) with exception 4 (device failure), reads still served /
 *                            take writes again
 *   exception N [TIMES] | silence | late | seq | counts | badcrc
 *                            the next TCP request(s) are refused with code N / goes unanswered / its
 *                            answer (list or own code) carries the previous transaction / the next
 *                            list answer carries another list number / other counts
 *   quit
 * Over TCP it also answers the maker's list codes (0x60 define, 0x61 read:
 * bit entries from the coils, word entries from the holding registers, each
 * list kept by its number) and its own codes (0x21..0x40, 0x50..0x5F) as the
 * standard codes they stand for, on banks of their own ("b2co", "b2hr" for
 * 0x2X; "b3co", "b3hr" for 0x3X and 0x40; "b5co", "b5hr" for 0x5X in get/set).
 * The control lines are read in the same loop that serves requests, so an
 * answered "mute" or "get" is exact: nothing is served in between.
 * End of standard input ends the program (unless --keep).
 */
#include "ModbusServe.h"
#include "ModbusLink.h"

#include <modbus/modbus.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <termios.h>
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
    int linkHeader; /* -1: libmodbus frames the RTU line; 0 or 2: list header of the serial list codes */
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
    /* The maker's list and own codes (TCP), and the faults of the next answer. */
    LinkState link;
    int exceptionNext; /* the next requests are refused with this code */
    int exceptionTimes;
    int refuseWrites;  /* write requests are answered with exception 4 */
    long refuseFirst;  /* ... those touching entries refuseFirst.. (count 0: every write) */
    long refuseCount;
    int silenceNext;   /* the next request goes unanswered */
    int lateNext;      /* the next list answer carries the previous transaction */
    uint16_t lastTransaction;
    char functions[LineMax]; /* function codes of the requests since the last "requests" */
    size_t functionsLen;
    int linkHeader;          /* see Options */
    int badCrcNext;          /* the next RTU answer carries a wrong CRC */
    int slave;
    unsigned char stations[248]; /* the stations answered when the loop frames the RTU line */
} Server;

static void usage(const char *program)
{
    fprintf(stderr,
            "usage: %s (--rtu TTY [--baud N] [--parity N|E|O] [--data N] [--stop N]"
            " | --tcp PORT) [--slave ID] [--set AREA:ADDR=V[,V...]]... [--keep] [--link-header 0|2]\n",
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
        else if (strcmp(a, "--link-header") == 0 && parseLong(v, 0, 2, &n) && n != 1)
            o->linkHeader = (int)n;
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

/* The map of an area name: the plain areas, or "b2co", "b2hr", "b3co",
 * "b3hr", "b5co", "b5hr" for the banks of the own codes 0x2X, 0x3X/0x40
 * and 0x5X; *plain receives the area within that map. */
static modbus_mapping_t *areaMap(Server *s, const char *area, const char **plain)
{
    *plain = area;
    if (strlen(area) == 4 && area[0] == 'b' && (area[1] == '2' || area[1] == '3' || area[1] == '5')) {
        *plain = area + 2;
        return s->link.banks[area[1] == '2' ? 0 : (area[1] == '3' ? 1 : 2)];
    }
    return s->map;
}

static void commandGet(Server *s, const char *bankArea, const char *addrText, const char *countText)
{
    const char *area = NULL;
    modbus_mapping_t *map = areaMap(s, bankArea, &area);
    long addr = 0;
    long count = 0;
    if (!isArea(area) || !parseLong(addrText, 0, AreaSize - 1, &addr)
        || !parseLong(countText, 1, AreaSize, &count) || addr + count > AreaSize) {
        reply("error %s\n", "bad get");
        return;
    }
    fputs("ok", stdout);
    for (long i = 0; i < count; ++i)
        printf(" %ld", readValue(map, area, addr + i));
    fputc('\n', stdout);
    fflush(stdout);
}

static void commandSet(Server *s, char **words, int n)
{
    long addr = 0;
    long values[256];
    const int count = n - 3;
    const char *area = NULL;
    modbus_mapping_t *map = areaMap(s, words[1], &area);
    if (count < 1 || count > 256 || !isArea(area) || !parseLong(words[2], 0, AreaSize - 1, &addr)) {
        reply("error %s\n", "bad set");
        return;
    }
    for (int i = 0; i < count; ++i) {
        if (!parseLong(words[3 + i], -32768, 65535, &values[i])) {
            reply("error %s\n", "bad value");
            return;
        }
    }
    if (!storeValues(map, area, addr, values, count)) {
        reply("error %s\n", "out of range");
        return;
    }
    reply("ok%s\n", "");
}

/* "stations N [M...]": the stations a self-framed RTU line answers from now on. */
static void commandStations(Server *s, char **words, int n)
{
    unsigned char chosen[sizeof s->stations];
    memset(chosen, 0, sizeof chosen);
    for (int i = 1; i < n; ++i) {
        long station = 0;
        if (s->linkHeader < 0 || !parseLong(words[i], 1, 247, &station)) {
            reply("error %s\n", "bad station");
            return;
        }
        chosen[station] = 1;
    }
    memcpy(s->stations, chosen, sizeof chosen);
    reply("ok%s\n", "");
}

/* The standard write codes: single and multiple coils and registers, mask and read-write. */
static int isWriteFunction(uint8_t function)
{
    return function == 0x05 || function == 0x06 || function == 0x0F || function == 0x10 || function == 0x16
        || function == 0x17;
}

/* Whether the write request (its PDU) touches the refused entries. */
static int writeTouchesRefused(const Server *s, const uint8_t *pdu)
{
    if (s->refuseCount == 0)
        return 1;
    const long start = (pdu[1] << 8) | pdu[2];
    const long quantity = (pdu[0] == 0x0F || pdu[0] == 0x10) ? ((pdu[3] << 8) | pdu[4]) : 1;
    return start < s->refuseFirst + s->refuseCount && s->refuseFirst < start + quantity;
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
    } else if (strcmp(words[0], "exception") == 0 && (n == 2 || n == 3)) {
        long code = 0;
        long times = 1;
        if (!parseLong(words[1], 1, 255, &code) || (n == 3 && !parseLong(words[2], 1, 1000, &times))) {
            reply("error %s\n", "bad code");
            return;
        }
        s->exceptionNext = (int)code;
        s->exceptionTimes = (int)times;
        reply("ok%s\n", "");
    } else if (strcmp(words[0], "writes") == 0 && (n == 2 || (n == 4 && strcmp(words[1], "refuse") == 0))
               && (strcmp(words[1], "refuse") == 0 || strcmp(words[1], "accept") == 0)) {
        long first = 0;
        long count = 0;
        if (n == 4 && (!parseLong(words[2], 0, 65535, &first) || !parseLong(words[3], 1, 65536, &count))) {
            reply("error %s\n", "bad range");
            return;
        }
        s->refuseWrites = strcmp(words[1], "refuse") == 0;
        s->refuseFirst = first;
        s->refuseCount = count;
        reply("ok%s\n", "");
    } else if (strcmp(words[0], "badcrc") == 0) {
        s->badCrcNext = 1;
        reply("ok%s\n", "");
    } else if (strcmp(words[0], "silence") == 0 || strcmp(words[0], "late") == 0 || strcmp(words[0], "seq") == 0
               || strcmp(words[0], "counts") == 0) {
        if (words[0][0] == 's' && words[0][1] == 'i')
            s->silenceNext = 1;
        else if (words[0][0] == 'l')
            s->lateNext = 1;
        else if (words[0][0] == 's')
            s->link.wrongSequence = 1;
        else
            s->link.wrongCounts = 1;
        reply("ok%s\n", "");
    } else if (strcmp(words[0], "stations") == 0 && n >= 2) {
        commandStations(s, words, n);
    } else if (strcmp(words[0], "requests") == 0) {
        s->functions[s->functionsLen] = '\0';
        printf("ok%s\n", s->functions);
        fflush(stdout);
        s->functionsLen = 0;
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

/* Reads n bytes within a second; 0 when the peer is gone or silent. */
static int readFull(int fd, uint8_t *buf, int n)
{
    int got = 0;
    while (got < n) {
        struct pollfd p = { fd, POLLIN, 0 };
        if (poll(&p, 1, 1000) <= 0)
            return 0;
        const ssize_t r = read(fd, buf + got, (size_t)(n - got));
        if (r <= 0)
            return 0;
        got += (int)r;
    }
    return 1;
}

static void noteFunction(Server *s, uint8_t function)
{
    if (s->functionsLen + 4 < sizeof s->functions)
        s->functionsLen += (size_t)sprintf(s->functions + s->functionsLen, " %02x", function);
}

/* One request of a TCP client, read whole by its MBAP length: standard
 * codes go to libmodbus, the list and own codes are answered here. -1 when
 * the client is gone or out of step. */
static int serveTcpClient(Server *s, int fd)
{
    uint8_t adu[7 + 260];
    if (!readFull(fd, adu, 7))
        return -1;
    const int length = (adu[4] << 8) | adu[5];
    if (adu[2] != 0 || adu[3] != 0 || length < 2 || length > 254 || !readFull(fd, adu + 7, length - 1))
        return -1;
    const int aduLen = 6 + length;
    const uint8_t function = adu[7];
    const uint16_t transaction = (uint16_t)((adu[0] << 8) | adu[1]);
    ++s->requests;
    noteFunction(s, function);
    if (s->muted || s->silenceNext) {
        s->silenceNext = 0;
        ++s->dropped;
        return 0;
    }
    const int own = linkIsList(function) || linkIsOwnCode(function);
    const int refused = s->refuseWrites && isWriteFunction(function) && writeTouchesRefused(s, adu + 7);
    if (!own && !s->exceptionNext && !refused) {
        modbus_set_socket(s->ctx, fd);
        if (modbus_reply(s->ctx, adu, aduLen, s->map) >= 0)
            ++s->answered;
        s->lastTransaction = transaction;
        return 0;
    }
    uint8_t answer[7 + 300];
    uint8_t *pdu = answer + 7;
    int n = 0;
    if (s->exceptionNext) {
        pdu[0] = (uint8_t)(function | 0x80);
        pdu[1] = (uint8_t)s->exceptionNext;
        n = 2;
        if (--s->exceptionTimes <= 0)
            s->exceptionNext = 0;
    } else if (refused) {
        pdu[0] = (uint8_t)(function | 0x80);
        pdu[1] = 4;
        n = 2;
    } else if (linkIsList(function)) {
        n = linkAnswer(&s->link, s->map, 1, adu + 7, length - 1, pdu, 300);
    } else {
        n = linkOwnAnswer(&s->link, adu + 7, length - 1, pdu, 300);
    }
    const uint16_t sent = s->lateNext ? s->lastTransaction : transaction;
    s->lateNext = 0;
    s->lastTransaction = transaction;
    answer[0] = (uint8_t)(sent >> 8);
    answer[1] = (uint8_t)sent;
    answer[2] = 0;
    answer[3] = 0;
    answer[4] = (uint8_t)((n + 1) >> 8);
    answer[5] = (uint8_t)(n + 1);
    answer[6] = adu[6];
    if (write(fd, answer, (size_t)(7 + n)) != 7 + n)
        return -1;
    ++s->answered;
    return 0;
}

static uint16_t rtuCrc(const uint8_t *p, int n)
{
    uint16_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        crc ^= p[i];
        for (int b = 0; b < 8; ++b)
            crc = (crc & 1) ? (uint16_t)((crc >> 1) ^ 0xA001) : (uint16_t)(crc >> 1);
    }
    return crc;
}

/* The whole length of an RTU request (address to CRC) by its function's
 * rule, from the first `have` bytes: 0 while more bytes are needed to tell,
 * -1 for a function without a known rule. The list codes' header counts one
 * byte each in mode 0, two bytes in mode 2; an own code is as long as the
 * standard code it stands for. */
static int rtuRequestLength(const uint8_t *adu, int have, int linkHeader)
{
    if (have < 2)
        return 0;
    const uint8_t function = adu[1];
    if (linkIsList(function)) {
        const int header = linkHeader == 0 ? 5 : 7;
        if (function == 0x61)
            return 1 + header + 2;
        if (have < 1 + header)
            return 0;
        const int entries = linkHeader == 0 ? adu[4] + adu[5] : ((adu[4] << 8) | adu[5]) + ((adu[6] << 8) | adu[7]);
        return 1 + header + 2 * entries + 2;
    }
    const uint8_t code = linkIsOwnCode(function) ? linkStandardCode(function) : function;
    switch (code) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 8:
        return 8;
    case 7: case 0x11:
        return 4;
    case 0x16:
        return 10;
    case 15: case 16:
        return have < 7 ? 0 : 7 + adu[6] + 2;
    case 0x17:
        return have < 11 ? 0 : 11 + adu[10] + 2;
    default:
        return -1;
    }
}

/* Reads the bytes of one request that the line still owes; a pause of more
 * than the byte time-out inside a frame ends it cut. Returns the bytes held,
 * or -1 when the line failed. */
static int readRtuBytes(int fd, uint8_t *adu, int have, int want)
{
    while (have < want) {
        struct pollfd p = { fd, POLLIN, 0 };
        if (poll(&p, 1, 100) <= 0)
            return have;
        const ssize_t r = read(fd, adu + have, (size_t)(want - have));
        if (r < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (r <= 0)
            return r < 0 ? -1 : have;
        have += (int)r;
    }
    return have;
}

/* One RTU frame with the serial list codes, taken at its function's length
 * (bytes past it stay on the line for the next frame); a function of no known
 * rule, a cut frame, a frame for another station or with a wrong CRC is
 * dropped with whatever the line holds. Standard codes go to libmodbus, the
 * list and own codes are answered here. */
static int serveRtuFrame(Server *s)
{
    const int fd = modbus_get_socket(s->ctx);
    uint8_t adu[300];
    int n = 0;
    int need = 0;
    while ((need = rtuRequestLength(adu, n, s->linkHeader)) == 0) {
        const int got = readRtuBytes(fd, adu, n, n + 1);
        if (got < 0)
            return -1;
        if (got == n)
            break; /* cut before its length could be told */
        n = got;
    }
    if (need > 0 && need <= (int)sizeof adu)
        n = readRtuBytes(fd, adu, n, need);
    if (n < 0)
        return -1;
    if (need <= 0 || n != need) {
        tcflush(fd, TCIFLUSH);
        return 0;
    }
    if (n < 4 || adu[0] >= sizeof s->stations || !s->stations[adu[0]])
        return 0;
    const uint16_t crc = rtuCrc(adu, n - 2);
    if (adu[n - 2] != (crc & 0xFF) || adu[n - 1] != (crc >> 8)) {
        tcflush(fd, TCIFLUSH); /* the length read was not to be trusted either */
        return 0;
    }
    const uint8_t function = adu[1];
    ++s->requests;
    noteFunction(s, function);
    if (s->muted || s->silenceNext) {
        s->silenceNext = 0;
        ++s->dropped;
        return 0;
    }
    const int own = linkIsList(function) || linkIsOwnCode(function);
    if (!own && !s->exceptionNext && !s->badCrcNext) {
        if (modbus_reply(s->ctx, adu, n, s->map) >= 0)
            ++s->answered;
        return 0;
    }
    uint8_t answer[1 + 300 + 2];
    int len = 0;
    if (s->exceptionNext) {
        answer[1] = (uint8_t)(function | 0x80);
        answer[2] = (uint8_t)s->exceptionNext;
        len = 2;
        if (--s->exceptionTimes <= 0)
            s->exceptionNext = 0;
    } else if (linkIsList(function)) {
        len = linkAnswer(&s->link, s->map, s->linkHeader, adu + 1, n - 3, answer + 1, 300);
    } else if (own) {
        len = linkOwnAnswer(&s->link, adu + 1, n - 3, answer + 1, 300);
    } else {
        /* A standard request whose answer is to be damaged: libmodbus's own
         * answer cannot be, so it is refused instead. */
        answer[1] = (uint8_t)(function | 0x80);
        answer[2] = 4;
        len = 2;
    }
    answer[0] = adu[0];
    uint16_t out = rtuCrc(answer, len + 1);
    if (s->badCrcNext) {
        s->badCrcNext = 0;
        out ^= 0x5A5A;
    }
    answer[len + 1] = (uint8_t)(out & 0xFF);
    answer[len + 2] = (uint8_t)(out >> 8);
    if (write(fd, answer, (size_t)len + 3) != len + 3)
        return -1;
    ++s->answered;
    return 0;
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
            const int served = FD_ISSET(modbus_get_socket(s->ctx), &set)
                                   ? (s->linkHeader >= 0 ? serveRtuFrame(s) : serveOne(s))
                                   : 0;
            if (served < 0) {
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
            if (serveTcpClient(s, s->clients[i]) < 0) {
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
    Options o = { NULL, 115200, 'N', 8, 1, -1, 1, 0, -1 };
    Server s;
    memset(&s, 0, sizeof s);
    s.config = config;
    s.listenFd = -1;
    for (int i = 0; i < MaxClients; ++i)
        s.clients[i] = -1;
    s.map = modbus_mapping_new(AreaSize, AreaSize, AreaSize, AreaSize);
    if (!s.map)
        return 2;
    for (int b = 0; b < 3; ++b) {
        s.link.banks[b] = modbus_mapping_new(AreaSize, 0, AreaSize, 0);
        if (!s.link.banks[b])
            return 2;
    }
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
        for (int b = 0; b < 3; ++b)
            modbus_mapping_free(s.link.banks[b]);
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
        s.linkHeader = o.linkHeader;
        s.slave = o.slave;
        s.stations[o.slave] = 1;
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
    for (int b = 0; b < 3; ++b)
        modbus_mapping_free(s.link.banks[b]);
    return rc;
}
