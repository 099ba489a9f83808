/*
 * Gives each failure of the client library a fixed number and keeps the Chinese error texts beside
 * them. The enum is unscoped, so a code converts to the int that methods such as
 * Configuration::setupSecurity return. Codes and texts are separate lists without a one-to-one
 * match, and nothing here links them.
 */
#ifndef OPCUARESULT_H
#define OPCUARESULT_H

// The client library's result codes and the error texts it keeps for them.
namespace OpcUaResult {

// Each value is written out because callers see the bare number; inserting a code must not shift
// the others.
enum Code {
    Ok = 0,
    ConnectFailed = 1,
    DisconnectFailed = 2,
    NotConnected = 3,
    BrowseFailed = 4,
    NoNode = 5,
    NodeNotInTree = 6,
    ReadFailed = 7,
    WriteFailed = 8,
    SubscriptionFailed = 9,
    NoCallbackObject = 10,
    NoSubscription = 11,
    MonitorFailed = 12,
    RemoveMonitorFailed = 13,
    ClearMonitorFailed = 14,
    MonitorNotFound = 15,
    // 16 is not assigned, so the codes cannot serve as indexes into a gapless table.
    NoClient = 17,
    NoServers = 18,
    EndpointsFailed = 19,
    CertificateStoreFailed = 20,
    ClientCertificateFailed = 21,
    TrustStoreFailed = 22,
    ServerCertificateRejected = 23,
    UserCertificateInvalid = 24,
    UserKeyFailed = 25,
    UserKeyNotRsa = 26,
    UserKeyStoreFailed = 27,
    UserCertificateWriteFailed = 28,
    InvalidArgument = 29
};

constexpr const char *TextConnectFailed = "连接服务器失败";
constexpr const char *TextDisconnectFailed = "断开连接失败";
constexpr const char *TextNotConnected = "服务器未连接";
constexpr const char *TextBrowseFailed = "浏览服务器出错";
constexpr const char *TextNodeNotInTree = "浏览服务器出错，没有预存的节点信息";
constexpr const char *TextReadFailed = "读节点值出错";
constexpr const char *TextWriteFailed = "写节点值出错";
// Creating and deleting have a text each, though the enum has the single code SubscriptionFailed.
constexpr const char *TextCreateSubscriptionFailed = "创建订阅通道失败";
constexpr const char *TextDeleteSubscriptionFailed = "删除订阅通道失败";
constexpr const char *TextNoCallbackObject = "回调指针为空";
constexpr const char *TextNoSubscription = "未创建订阅";
constexpr const char *TextMonitorFailed = "设置监视项出错";
constexpr const char *TextRemoveMonitorFailed = "删除监视项出错";
constexpr const char *TextClearMonitorFailed = "清除所有监视项出错";
constexpr const char *TextMonitorNotFound = "未找到相应的监视项，确认此节点是否被监视";
constexpr const char *TextClientCertificateFailed = "加载客户端证书失败";
constexpr const char *TextServerCertificate = "检查服务器证书是否信任时出错";
constexpr const char *TextUserCertificate = "设置证书身份令牌类型失败";
constexpr const char *TextInvalidArgument = "传入的参数为空或者无效";
// Has no code named after it in the enum.
constexpr const char *TextReadDataTypeFailed = "读数据类型失败";

} // namespace OpcUaResult

#endif
