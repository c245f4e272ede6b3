#pragma once

#include <QString>

#include <memory>
#include <variant>

namespace halvestra {

class ApiClient;
class ApiException;

// Why chat and files must not run (not the sign-in's PbxLinkFailure).
enum class LinkFailure {
    // The PBX offers no certificate authority to pin, or refuses the collaboration client.
    noCertificate,
    // The PBX's authority no longer matches the stored pin, or a pinned request was rejected.
    certificateChanged,
};

// "LinkFailure." and the value's name.
QString debugName(LinkFailure failure);

// Not decided yet: nobody signed in, deciding, the PBX unreachable, or a retry pending.
struct LinkPending
{
    bool operator==(const LinkPending &) const = default;
};

// The client chat and files use; `firstUseTrust` when its pin was learned from the PBX itself
// rather than from a pairing code.
struct LinkReady
{
    std::shared_ptr<ApiClient> client;
    bool firstUseTrust = false;
    bool operator==(const LinkReady &) const = default;
};

struct LinkUnavailable
{
    LinkFailure failure = LinkFailure::noCertificate;
    bool operator==(const LinkUnavailable &) const = default;
};

using CollaborationLink = std::variant<LinkPending, LinkReady, LinkUnavailable>;

// A collaboration request refused for transport reasons: the link must be judged again.
bool isTransportRefusal(const ApiException &error);

} // namespace halvestra
