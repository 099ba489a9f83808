#ifndef UASCRIPTEDSERVER_H
#define UASCRIPTEDSERVER_H

#include "UaBinaryDecoder.h"
#include "UaBinaryEncoder.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// An OPC UA server on 127.0.0.1 whose answers the test writes: the transport
// handshake and a secure channel without security are its own, every service
// request goes to the test's handler. For what node-opcua will not send
// (many servers, endpoints of other transports, browse continuation points,
// answers that are wrong on purpose).
class UaScriptedServer
{
public:
    // The request's encoding id and its fields after the header; the handler
    // writes the whole answer (writeAnswerHeader first) or returns false to
    // leave the request unanswered.
    using Handler = std::function<bool(uint32_t requestType, uint32_t requestHandle, UaBinaryDecoder &request,
                                       UaBinaryEncoder &answer)>;

    UaScriptedServer() = default;
    ~UaScriptedServer();
    UaScriptedServer(const UaScriptedServer &) = delete;
    UaScriptedServer &operator=(const UaScriptedServer &) = delete;

    bool start(Handler handler);
    void stop();
    uint16_t port() const { return m_port; }
    std::string url() const { return "opc.tcp://127.0.0.1:" + std::to_string(m_port); }

    static void writeAnswerHeader(UaBinaryEncoder &e, uint32_t encodingId, uint32_t requestHandle,
                                  uint32_t serviceResult = 0);
    // Answers CreateSession and ActivateSession as a server without security
    // does; false for other requests.
    static bool answerSession(uint32_t requestType, uint32_t requestHandle, UaBinaryEncoder &answer);
    // The encoding ids of the requests served so far.
    std::vector<uint32_t> requests();

private:
    void serve();
    void serveConnection(int fd);

    Handler m_handler;
    int m_listener = -1;
    uint16_t m_port = 0;
    std::thread m_thread;
    std::atomic<bool> m_stop{ false };
    std::mutex m_lock;
    std::vector<uint32_t> m_requests;
};

#endif
