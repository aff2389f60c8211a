#pragma once
// The running stand-in: state seeded from the options, the route table, and the two backend ports.

#include "app/options.h"
#include "http/router.h"
#include "http/sim_server.h"
#include "media/media_hub.h"
#include "state/sim_state.h"
#include "thumbs/thumb_gateway.h"

#include <memory>

namespace kvsim {

class SimApp {
public:
    // False with the reason when the options do not make a consistent set of accounts.
    bool configure(const SimOptions& options, QString* error);
    // Opens both ports on the loopback addresses.
    bool listen(const SimOptions& options, QString* error);

    quint16 adminPort() const { return m_state.adminPort; }
    quint16 userPort() const { return m_state.userPort; }
    const SimState& state() const { return m_state; }

private:
    SimState m_state;
    Router m_router;
    std::unique_ptr<SimServer> m_admin;
    std::unique_ptr<SimServer> m_user;
    std::unique_ptr<MediaHub> m_media;  // the media, control and relay sockets on both ports
    std::unique_ptr<ThumbGateway> m_thumbs;
};

}  // namespace kvsim
