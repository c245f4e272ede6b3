/*
 * Supplies the call UI for machines without one: its coroutines finish without suspending, so
 * awaiting callers carry on directly. The provider hands it out behind the abstract type, so its
 * users need not know that nothing is shown.
 */
#include "platform/call_ui/native_call_ui.h"

namespace halvestra {

NativeCallUi::NativeCallUi(QObject *parent)
    : QObject(parent)
{}

NativeCallUi::~NativeCallUi() = default;

QCoro::Task<void> AbsentNativeCallUi::startCall(NativeCallParams)
{
    co_return;
}

QCoro::Task<void> AbsentNativeCallUi::showIncoming(NativeCallParams)
{
    co_return;
}

QCoro::Task<void> AbsentNativeCallUi::endCall(QString)
{
    co_return;
}

QCoro::Task<void> AbsentNativeCallUi::setHeld(QString, bool)
{
    co_return;
}

QCoro::Task<void> AbsentNativeCallUi::setMuted(QString, bool)
{
    co_return;
}

QCoro::Task<void> AbsentNativeCallUi::setConnected(QString)
{
    co_return;
}

const Provider<std::shared_ptr<NativeCallUi>> nativeCallUiProvider([](Ref &) {
    // The explicit conversion makes the lambda return the base pointer, the type the provider is
    // declared with.
    return std::shared_ptr<NativeCallUi>(std::make_shared<AbsentNativeCallUi>());
});

} // namespace halvestra
