#ifndef MODBUSLINK_H
#define MODBUSLINK_H

#include <modbus/modbus.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { LinkLists = 16, LinkEntries = 128 };

/* One list a panel defined (0x60), kept by its sequence number. */
typedef struct LinkList {
    int used;
    uint16_t sequence;
    int bits;
    int words;
    uint16_t address[LinkEntries];
} LinkList;

/* The lists of a slave, the banks of the maker's own codes, and the fault
 * the next answer carries. */
typedef struct LinkState {
    LinkList lists[LinkLists];
    int nextSlot;
    modbus_mapping_t *banks[3]; /* 0x2X, 0x3X and 0x40, 0x5X */
    int wrongSequence;          /* the next list answer carries another number */
    int wrongCounts;            /* the next list answer carries other counts */
} LinkState;

/* Whether a function code is a list code (0x60, 0x61) or one of the maker's
 * own codes (0x21..0x40, 0x50..0x5F). */
int linkIsList(uint8_t function);
int linkIsOwnCode(uint8_t function);
/* The standard code an own code stands for. */
uint8_t linkStandardCode(uint8_t function);

/* The answer PDU to a request PDU (function first, len bytes) of a list
 * code; headerMode 0 (one-byte counts) or 1 and 2 (two-byte counts). Bit
 * entries read the coils, word entries the holding registers of map; on
 * the serial headers (0, 2) an entry of the counters (63232..63343, two
 * registers each) answers the whole 32-bit counter in 4 bytes.
 * Returns the answer length in out (at most room), an exception answer for
 * a request that is not sound or a list that is not known. */
int linkAnswer(LinkState *st, modbus_mapping_t *map, int headerMode, const uint8_t *pdu, int len, uint8_t *out,
               int room);
/* The same for an own code, on its bank, answered in the own code. */
int linkOwnAnswer(LinkState *st, const uint8_t *pdu, int len, uint8_t *out, int room);

#ifdef __cplusplus
}
#endif

#endif
