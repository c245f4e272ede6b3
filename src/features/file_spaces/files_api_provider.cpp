/*
 * Wraps the collaboration client in a FilesApi, again whenever that client changes; a null client
 * gives a null FilesApi.
 */
#include "features/file_spaces/files_api_provider.h"

#include "features/chat/collaboration_link_controller.h"
#include "features/files/files_api.h"

namespace halvestra {

const Provider<std::shared_ptr<FilesApi>> filesApiProvider([](Ref &ref) {
    std::shared_ptr<ApiClient> client = ref.watch(collaborationClientProvider);
    return client ? std::make_shared<FilesApi>(std::move(client)) : nullptr;
});

} // namespace halvestra
