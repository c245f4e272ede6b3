#include "app/shell/calls_summary_loader.h"

#include "features/queues/queue_work_controller.h"
#include "features/voicemail/voicemail_controller.h"
#include "runtime/async/unawaited.h"

#include <QTimer>

namespace halvestra {

CallsSummaryLoader::CallsSummaryLoader(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
{
    setFixedSize(0, 0);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // After the current build work, and not at all when the loader is gone by then.
    QTimer::singleShot(0, this, [this] { loadSummaries(); });
}

void CallsSummaryLoader::loadSummaries()
{
    unawaited(m_container.read(voicemailProvider)->load(), ignoreTaskError);
    // Whether the Queues option is offered depends on the queue work.
    unawaited(m_container.read(queueWorkProvider)->load(), ignoreTaskError);
}

} // namespace halvestra
