#ifndef EXCHANGEFRAMECASES_H
#define EXCHANGEFRAMECASES_H

#include <cstddef>
#include <cstdint>

// The multi-screen master's exchange server under fuzz: a slave panel
// connects over loopback TCP and sends frames (introductions, requests, or
// anything else), which the server handles from its epoll events as the
// multi-screen thread does, forwarding requests to two scripted controllers
// (Modbus TCP at 10.0.0.5:502, Modbus RTU on COM2).
//
// Input layout: byte 0 is the length n of the controllers' answer stream,
// the next n bytes that stream; then records of one flag byte (bit 0: run
// the heartbeat check after the frame, bit 1: close the slave's connection
// after it), one length byte and that many frame bytes.
namespace ExchangeFrameCases {

int runInput(const uint8_t *data, size_t size);

} // namespace ExchangeFrameCases

#endif
