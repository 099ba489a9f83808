#ifndef OPCUACLIENTTYPES_H
#define OPCUACLIENTTYPES_H

#include <cstdint>
#include <string>

// The records that cross the OPC UA client library's boundary: plain,
// fixed-size structures, so that a user needs none of the stack's types.

enum _OpcUaDataType {
    OpcUaType_None = 0,
    OpcUaType_Boolean = 1,
    OpcUaType_SByte = 2,
    OpcUaType_Byte = 3,
    OpcUaType_Int16 = 4,
    OpcUaType_UInt16 = 5,
    OpcUaType_Int32 = 6,
    OpcUaType_UInt32 = 7,
    OpcUaType_Int64 = 8,
    OpcUaType_UInt64 = 9,
    OpcUaType_Float = 10,
    OpcUaType_Double = 11,
    OpcUaType_String = 12
};

// 0 no trace; 1 to 7 more and more detail.
enum _OpcUaClientTraceLevel {
    OpcUaTrace_None = 0,
    OpcUaTrace_Error = 1,
    OpcUaTrace_Warning = 2,
    OpcUaTrace_System = 3,
    OpcUaTrace_Info = 4,
    OpcUaTrace_InterfaceCall = 5,
    OpcUaTrace_CtorDtor = 6,
    OpcUaTrace_ProgramFlow = 7
};

// The shape of a value: a scalar, an array (one dimension) or a matrix.
struct _ArrayType
{
    int32_t isArray;
    uint32_t dimensions[16];
    int32_t dimensionCount;
};

// A node record: a handle for reads, writes and monitored items, or one node
// of the browse tree. The library allocates and owns every record.
struct OpcUaNode
{
    OpcUaNode *parent;
    OpcUaNode *next;
    OpcUaNode *child;
    int32_t dataType;
    char reservedText[256];
    int32_t reservedFlag;
    _ArrayType arrayType;
    int32_t nodeClass;
    char locale[256];
    char displayName[256];
    char browseName[256];
    char nodeId[256];
    int32_t result;
};

// The connection settings of OpcUaConnect; the caller owns them.
struct _OpcUaClientConfig
{
    int32_t timeout;
    int32_t reserved;
    char endpointUrl[128];
    int32_t securityPolicy;   // 0 None, 1 Basic128Rsa15, 2 Basic256, 3 Basic256Sha256,
                              // 4 Aes128_Sha256_RsaOaep, 5 Aes256_Sha256_RsaPss
    int32_t securityMode;   // 0 None, 1 Sign, 2 SignAndEncrypt
    int32_t userIdentity;   // 0 anonymous, 1 user name and password, 2 user certificate
    char userName[64];
    char password[64];
    char sessionName[64];
    char reservedText[64];
};

struct OpcUa_ReadNode
{
    OpcUaNode *node;
    void *value;
    int32_t length;   // capacity in, bytes stored out
};

struct OpcUa_WriteNode
{
    OpcUaNode *node;
    void *value;
    int32_t length;   // bytes given; lowered to the type's size
};

struct _OpcUaDataChangeMsg
{
    char nodeId[256];
    int32_t dataType;
    uint8_t value[256];
    int32_t length;
    int32_t isArrayElement;
    uint32_t index[16];
    int32_t indexCount;
};

struct _monitItemMsg
{
    uint32_t monitoredItemId;
    uint32_t clientHandle;
    OpcUaNode *node;
    int32_t isArrayElement;
    uint32_t index[16];
    int32_t indexCount;
};

struct _OpcUaCertIssuerMsg
{
    std::string commonName;
    std::string organization;
    std::string organizationUnit;
    std::string locality;
    std::string state;
    std::string country;
    std::string domainComponent;
};

struct _OpcUaCertValidityMsg
{
    std::string validFrom;
    std::string validTo;
};

struct _OpcUaCertificateMsg
{
    _OpcUaCertIssuerMsg issuer;
    _OpcUaCertValidityMsg validity;
    std::string applicationUri;
    std::string serialNumber;
    std::string thumbprint;
};

struct _OpcUaEndpointMsg
{
    char endpointUrl[100];
    int32_t securityPolicy;
    int32_t securityMode;
};

struct _OpcUaDiscoveryUrlMsg
{
    char url[100];
    _OpcUaEndpointMsg endpoints[20];
    int32_t endpointCount;
};

struct _OpcUaServerMsg
{
    char applicationUri[100];
    char applicationName[100];
    _OpcUaDiscoveryUrlMsg discoveryUrls[15];
    int32_t discoveryUrlCount;
};

struct _OpcUa_ServerConfigMsg
{
    _OpcUaServerMsg servers[10];
    int32_t serverCount;
};

#endif
