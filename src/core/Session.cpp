#include "core/Session.h"

#include "lns/Lns.h"

namespace core {

namespace {

std::unique_ptr<Session> &Running()
{
    static std::unique_ptr<Session> session;
    return session;
}

} // namespace

Session &CurrentSession()
{
    std::unique_ptr<Session> &session = Running();
    if (!session)
        session = std::make_unique<Session>();
    return *session;
}

void EndSession()
{
    std::unique_ptr<Session> ending = std::move(Running());
    ending.reset();
    // What the ending's own releases touched started a session of its own; none of it is kept.
    Running().reset();
}

} // namespace core
