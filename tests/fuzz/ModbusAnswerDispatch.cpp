#include "FuzzCase.h"

#include "MakerModbusAnswerCases.h"
#include "ModbusFamilyAnswerCases.h"
#include "ModbusRtuAnswerCase.h"
#include "ModbusTcpAnswerCase.h"

namespace {

// Further Modbus framings (TCP, ASCII) join as new rows; existing corpus
// files keep their meaning as long as rows are only appended.
const FuzzCase kCases[] = {
    { "modbus-rtu", &ModbusRtuAnswerCase::run },
    { "modbus-tcp", &ModbusTcpAnswerCase::run },
    { "modbus-ascii", &ModbusFamilyAnswerCases::runModbusAscii },
    { "delta-dvp-rtu", &ModbusFamilyAnswerCases::runDeltaDvpRtu },
    { "delta-dvp-ascii", &ModbusFamilyAnswerCases::runDeltaDvpAscii },
    { "jw984", &ModbusFamilyAnswerCases::runJW984 },
    { "le-lm", &ModbusFamilyAnswerCases::runLeLm },
    { "bx300-rtu", &MakerModbusAnswerCases::runBx300Rtu },
    { "bx300-tcp", &MakerModbusAnswerCases::runBx300Tcp },
    { "cx405-blocks", &MakerModbusAnswerCases::runCx405Blocks },
};

constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];

} // namespace

int runModbusAnswerInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    return kCases[data[0] % kCaseCount].run(data + 1, size - 1);
}
