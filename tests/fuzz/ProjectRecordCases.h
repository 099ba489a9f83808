#ifndef PROJECTRECORDCASES_H
#define PROJECTRECORDCASES_H

#include <cstddef>
#include <cstdint>

// The project-file readers under fuzz. Input layout: byte 0 selects the
// reader (0 ":/Tags.dat", 1 ":/connect.dat", 2 ":/alarm.dat", 3 ":/0.sr",
// 4 ":/key.dat", 5 ":/textgraph.dat", 6 ":/log.dat", 7 a serial slave's
// connection record, 8 the "statusData" of a lamp or button, 9 ":/jobs.dat",
// 10 the alarm configuration, 11 ":/trends.dat", modulo the
// number of readers); for the tag table, byte 1
// selects the project version whose layouts apply, for the slave record byte 1
// is its property count; the rest is the file.
namespace ProjectRecordCases {

int runTagTable(const uint8_t *data, size_t size);
int runConnectFile(const uint8_t *data, size_t size);
int runAlarmFile(const uint8_t *data, size_t size);
int runProjectSettings(const uint8_t *data, size_t size);
int runHotKeys(const uint8_t *data, size_t size);
int runTextGraph(const uint8_t *data, size_t size);
int runLogConfig(const uint8_t *data, size_t size);
int runSerialSlaveRecord(const uint8_t *data, size_t size);
int runStatusData(const uint8_t *data, size_t size);
int runTrends(const uint8_t *data, size_t size);

// Dispatches one input by its first byte.
int runInput(const uint8_t *data, size_t size);

} // namespace ProjectRecordCases

#endif
