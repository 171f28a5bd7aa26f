#pragma once
// Runs a call that waits on the server (connecting, a ping) on a thread of its own while the windows
// keep painting; clicks and keys wait until it is done, so nothing can reach the session meanwhile.
// Its exception, if any, is raised in the caller.
//
//     const bool alive = WaitOffThread([session] { return session->ping(); });
#include <QEventLoop>

#include <exception>
#include <optional>
#include <thread>
#include <type_traits>

template <typename Work>
auto WaitOffThread(Work work) -> decltype(work())
{
    QEventLoop loop;
    std::exception_ptr failure;
    std::optional<std::conditional_t<std::is_void_v<decltype(work())>, bool, decltype(work())>> result;
    std::thread worker([&] {
        try {
            if constexpr (std::is_void_v<decltype(work())>) {
                work();
                result = true;
            } else {
                result = work();
            }
        } catch (...) {
            failure = std::current_exception();
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<decltype(work())>)
        return *result;
}
