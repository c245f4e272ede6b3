// The exit probe: a request still on its way when the application object goes. The probe's own
// server takes the request and never answers; once it has it, the probe returns from main without
// running its event loop again, as the app does when it quits. The coroutine that waits for the
// answer holds its client, as the app's coroutines do, and prints how it ended.
//
// Lines: "waiting" once the server has the request; then "ended canceled", "ended failed" or
// "ended answered" when the waiting coroutine finishes. Exits 0 (1 when the request never came).

#include "platform/api/api_client.h"
#include "runtime/async/unawaited.h"
#include "support/fake_pbx/fake_http_server.h"
#include "support/wait_until.h"

#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace halvestra;

namespace {

void say(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

QJsonValue asIs(const QJsonValue &value)
{
    return value;
}

QCoro::Task<void> awaitAnswer(std::shared_ptr<ApiClient> client)
{
    auto request = client->get(QStringLiteral("/v1/quiet"), asIs);
    try {
        co_await std::move(request);
        say("ended answered");
    } catch (const ApiException &error) {
        say(error.isCanceled() ? "ended canceled" : "ended failed");
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    FakeHttpServer server;
    server.setFallback(
        [](const HttpRequest &) { return HttpResponse::ofMode(HttpResponse::Mode::silent); });
    if (!server.listen())
        return 1;
    unawaited(awaitAnswer(std::make_shared<ApiClient>(server.origin() + QStringLiteral("/api"),
                                                      nullptr, noToken())),
              ignoreTaskError);
    if (!waitUntil([&] { return server.requests().size() == 1; }))
        return 1;
    say("waiting");
    return 0;
}
