#pragma once

#include "sip_sessions/session_fixture.h"

#include "support/run_sync.h"

#include <string>
#include <vector>

namespace talvenet::testing {

// An answered and acknowledged incoming call from 2002 over the scripted socket, the fake media
// and the manual clock, with helpers for requests inside its dialog.
struct CallFixture : SessionFixture
{
    std::string toTag;
    int peerCseq = 1;

    explicit CallFixture(const std::function<void(Settings &)> &adjust = {})
        : SessionFixture(adjust)
    {}

    // Rings and answers the call; `acknowledge` false leaves it waiting for the ACK.
    void establish(bool acknowledge = true)
    {
        deliver(request("INVITE", "", "", FakeMediaSession::sdp("actpass")));
        runSync(session()->answer());
        toTag = session()->dialog()->id.local_tag;
        if (acknowledge)
            deliver(request("ACK", toTag));
    }

    // A request of the peer inside the call's dialog; `headers` are whole lines with CRLF.
    std::string inDialog(const std::string &method, const std::string &headers = "",
                         const std::string &body = "")
    {
        std::string text = method + " sip:1001@pbx.example.com SIP/2.0\r\n";
        text += "Via: SIP/2.0/WSS proxy.example;branch=z9hG4bKd" + std::to_string(++branch) +
                "\r\nMax-Forwards: 70\r\n";
        text += "To: <sip:1001@pbx.example.com>;tag=" + toTag + "\r\n";
        text += "From: <sip:2002@pbx.example.com>;tag=caller1\r\nCall-ID: in-1\r\n";
        text += "CSeq: " + std::to_string(++peerCseq) + " " + method + "\r\n";
        text += "Contact: <sip:2002@10.0.0.2>\r\n" + headers;
        text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
        return text;
    }

    // The peer's answer to a request this side sent in the dialog.
    static std::string answer(const std::string &sent, int code, const std::string &reason)
    {
        std::string text = "SIP/2.0 " + std::to_string(code) + " " + reason + "\r\n";
        for (const char *name : {"Via", "From", "To", "Call-ID", "CSeq"})
            text += lineOf(sent, name) + "\r\n";
        return text + "Content-Length: 0\r\n\r\n";
    }

    // Every message sent since `from` whose first line starts with `prefix`.
    std::vector<std::string> sentStarting(const std::string &prefix, std::size_t from = 0) const
    {
        std::vector<std::string> out;
        for (std::size_t i = from; i < socket->sent.size(); ++i)
            if (socket->sent[i].rfind(prefix, 0) == 0)
                out.push_back(socket->sent[i]);
        return out;
    }

    static std::string bodyOf(const std::string &message)
    {
        const auto at = message.find("\r\n\r\n");
        return at == std::string::npos ? std::string() : message.substr(at + 4);
    }

    // The status line of the last response this side sent.
    std::string lastResponse() const
    {
        const std::string *response = lastSentStarting("SIP/2.0 ");
        return response ? firstLine(*response) : std::string();
    }
};

} // namespace talvenet::testing
