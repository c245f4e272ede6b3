/*
 * Checks how a device's push token gets registered. A sync takes the token and key from the
 * gateway, posts the token to the relay, hands the returned handle with the key to the PBX and
 * then stores a marker, so that an unchanged token is not sent again. The fixture runs both
 * servers as fakes and keeps the marker in memory storage, where the tests can look at it. The
 * cases are a gateway without remote push, repeated and changed tokens, and refusals by either
 * server.
 */
#include "features/chat/chat_push_gateway.h"
#include "features/chat/chat_push_registration.h"
#include "platform/api/api_client.h"
#include "platform/api/pbx_tls.h"
#include "runtime/storage/in_memory_secure_key_value_storage.h"

#include "support/fake_pbx/fake_pbx.h"
#include "support/fake_pbx/fake_pbx_chat.h"
#include "support/run_sync.h"

#include <QJsonObject>

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

const QString markerKey = QStringLiteral("halvestra.chat_push.synced");

// A gateway of a system with remote push, giving the credentials the test sets.
class PushingGateway final : public ChatPushGateway
{
public:
    bool isAvailable() const override { return true; }
    QCoro::Task<bool> requestPermission() override { co_return true; }
    QCoro::Task<std::optional<ChatOpenRequest>> takeOpenRequest() override
    {
        co_return std::nullopt;
    }
    // Copies: GCC 12 moves a member named in co_return.
    QCoro::Task<std::optional<QString>> token() override
    {
        co_return std::optional<QString>(pushToken);
    }
    QCoro::Task<std::optional<QString>> pushKey() override
    {
        co_return std::optional<QString>(key);
    }
    PushTokenKind tokenKind() const override { return PushTokenKind::apns; }
    QCoro::Task<void> setActiveConversation() override { co_return; }
    QCoro::Task<void> showMessage(QString, QString, QString) override { co_return; }

    // Public and changeable between syncs: a new token stands for a renewed one, and an empty key
    // for a system that gives none.
    std::optional<QString> pushToken = QStringLiteral("device-token");
    std::optional<QString> key = QStringLiteral("push-key");
};

// Builds a client that accepts only servers certified under the test authority. An empty token
// means the client sends no credentials, which is how the relay is called; the PBX client passes a
// session token.
std::shared_ptr<ApiClient> pinnedClient(const QString &url, const QString &token = {})
{
    return std::make_shared<ApiClient>(url, pinnedHttpAdapter(TestPki::instance().caA.pem()),
                                       [token]() -> QCoro::Task<std::optional<QString>> {
                                           co_return token.isEmpty()
                                               ? std::nullopt
                                               : std::optional<QString>(token);
                                       });
}

class ChatPushTest : public ::testing::Test
{
protected:
    ChatPushTest()
    {
        // The PBX accepts the token "t" because of this entry, so the tests have to pass the same
        // token to their PBX client.
        pbx.sessions.insert(QStringLiteral("t"), QStringLiteral("dev-1"));
        relay.listen(TestPki::instance().leafA);
        // The handler reads relayAnswer at each request, so a test can change the answer between
        // two syncs.
        relay.route("POST", QStringLiteral("/api/v1/push/devices"),
                    [this](const HttpRequest &) { return relayAnswer; });
    }
    ChatPushRegistration registration(std::shared_ptr<ChatPushGateway> gateway)
    {
        // Every registration made here shares one storage, so a marker written by one is seen by
        // the next. The relay must already be listening, since its origin is part of the address.
        return ChatPushRegistration(std::move(gateway), storage,
                                    pinnedClient(relay.origin() + QStringLiteral("/api")));
    }

    FakePbx pbx;
    FakePbxChat chat{pbx};
    FakeHttpServer relay;
    HttpResponse relayAnswer = HttpResponse::json(QJsonObject{{"handle", "relay-handle"}});
    std::shared_ptr<InMemorySecureKeyValueStorage> storage =
        std::make_shared<InMemorySecureKeyValueStorage>();
};

} // namespace

TEST_F(ChatPushTest, TheNativeGatewayDoesNothing)
{
    NativeChatPushGateway gateway;
    EXPECT_FALSE(gateway.isAvailable());
    EXPECT_FALSE(runSync(gateway.requestPermission()));
    EXPECT_EQ(runSync(gateway.takeOpenRequest()), std::nullopt);
    EXPECT_EQ(runSync(gateway.token()), std::nullopt);
    EXPECT_EQ(runSync(gateway.pushKey()), std::nullopt);
    EXPECT_EQ(toWire(gateway.tokenKind()), QStringLiteral("apns"));

    // Syncing with this gateway has to stop before any network or storage access, so both servers
    // and the storage stay untouched.
    auto sync = registration(std::make_shared<NativeChatPushGateway>());
    runSync(sync.sync(pinnedClient(pbx.apiUrl(), QStringLiteral("t"))));
    EXPECT_TRUE(relay.requests().isEmpty());
    EXPECT_TRUE(pbx.server().requests().isEmpty());
    EXPECT_TRUE(storage->values.isEmpty());
}

TEST_F(ChatPushTest, ATokenIsRegisteredOnceWithTheRelayAndThePbx)
{
    auto gateway = std::make_shared<PushingGateway>();
    auto sync = registration(gateway);
    const auto collaboration = pinnedClient(pbx.apiUrl(), QStringLiteral("t"));
    runSync(sync.sync(collaboration));
    ASSERT_EQ(relay.requests().size(), 1);
    EXPECT_EQ(relay.requests().first().body, QByteArray(R"({"apnsToken":"device-token"})"));
    ASSERT_EQ(chat.pushRegistrations.size(), 1);
    EXPECT_EQ(chat.pushRegistrations.first(),
              (QJsonObject{{"handle", "relay-handle"}, {"key", "push-key"}}));
    // The marker joins the relay's base address and the token with a bar, so a change of either
    // one no longer matches it.
    EXPECT_EQ(storage->values.value(markerKey),
              relay.origin() + QStringLiteral("/api|device-token"));

    // The marker still matches, so the relay's count stays at one.
    runSync(sync.sync(collaboration));
    EXPECT_EQ(relay.requests().size(), 1);

    // A new token registers again; forgetting the marker does too.
    gateway->pushToken = QStringLiteral("other-token");
    runSync(sync.sync(collaboration));
    EXPECT_EQ(relay.requests().size(), 2);
    runSync(sync.forget());
    EXPECT_FALSE(storage->values.contains(markerKey));
    // Forgetting twice checks that a missing marker is no error.
    runSync(sync.forget());
    runSync(sync.sync(collaboration));
    EXPECT_EQ(relay.requests().size(), 3);
}

TEST_F(ChatPushTest, ARefusedRegistrationEndsQuietlyAndIsTriedAgain)
{
    auto sync = registration(std::make_shared<PushingGateway>());
    const auto collaboration = pinnedClient(pbx.apiUrl(), QStringLiteral("t"));
    // A successful answer without a handle counts as a failure too: there is nothing to pass on to
    // the PBX.
    relayAnswer = HttpResponse::json(QJsonObject{{"id", "no handle"}});
    EXPECT_NO_THROW(runSync(sync.sync(collaboration)));
    relayAnswer = HttpResponse::error(503, QStringLiteral("BUSY"), QStringLiteral("Busy."));
    EXPECT_NO_THROW(runSync(sync.sync(collaboration)));
    EXPECT_TRUE(chat.pushRegistrations.isEmpty());
    EXPECT_FALSE(storage->values.contains(markerKey));

    relayAnswer = HttpResponse::json(QJsonObject{{"handle", "h"}});
    // Here the relay accepts and the PBX refuses once. The marker must stay unset, or the next
    // sync would skip a registration the PBX never took.
    chat.failWith("PUT", QStringLiteral("/v1/mobile/chat/push"),
                  HttpResponse::error(403, QStringLiteral("COLLABORATION_FORBIDDEN"), QString()),
                  1);
    EXPECT_NO_THROW(runSync(sync.sync(collaboration)));
    EXPECT_FALSE(storage->values.contains(markerKey));
    runSync(sync.sync(collaboration));
    EXPECT_TRUE(storage->values.contains(markerKey));

    // Without a key there is no remote push.
    auto keyless = std::make_shared<PushingGateway>();
    keyless->key.reset();
    // Clearing the marker leaves the missing key as the only reason for sending nothing.
    storage->values.clear();
    const qsizetype before = relay.requests().size();
    auto other = registration(keyless);
    runSync(other.sync(collaboration));
    EXPECT_EQ(relay.requests().size(), before);
}
