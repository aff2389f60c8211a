/*
 * Assembles the simulator in two steps. configure fills the shared state, creates the media hub
 * and registers the routes; listen then opens the admin, user and thumbnail ports. configure has
 * to succeed first, because listen uses the hub it creates. Both backend servers work on the same
 * state and router and differ in their Backend value and port.
 */
#include "app/sim_app.h"

#include "media/media_routes.h"
#include "routes/account_routes.h"
#include "routes/app_routes.h"
#include "routes/commerce_routes.h"
#include "routes/device_command_routes.h"
#include "routes/device_list_routes.h"
#include "routes/folder_routes.h"
#include "routes/group_routes.h"
#include "routes/pkg_shelf_routes.h"
#include "routes/profile_routes.h"
#include "routes/recorder_routes.h"
#include "routes/sharing_routes.h"
#include "routes/sms_routes.h"
#include "routes/staff_ops_routes.h"
#include "routes/stream_routes.h"
#include "routes/support_routes.h"
#include "routes/thumb_routes.h"
#include "routes/update_routes.h"
#include "routes/work_group_routes.h"

#include <QDateTime>

namespace kvsim {

bool SimApp::configure(const SimOptions& options, QString* error)
{
    for (const AccountSpec& a : options.staff) {
        if (!m_state.accounts.add(Role::Staff, a.name, a.password, error))
            return false;
    }
    for (const AccountSpec& a : options.customers) {
        if (!m_state.accounts.add(Role::Customer, a.name, a.password, error))
            return false;
    }
    // Seeded after the accounts are added, since the customer names are one of its inputs;
    // earlier, that list would lack them. The current UTC date is an input as well as the seed.
    m_state.fleet.seed(FleetParams{options.devices, options.seed, m_state.accounts.names(Role::Customer),
                                   QDateTime::currentDateTimeUtc().date()});
    m_state.sms.captchaAnswer = options.captchaAnswer;
    for (const FaultRule& rule : options.faults)
        m_state.faults.add(rule);
    // Must exist before its faults are added and before the media and group routes, which receive
    // a reference to it.
    m_media = std::make_unique<MediaHub>(m_state);
    for (const MediaFault& fault : options.mediaFaults)
        m_media->faults().add(fault);

    addAccountRoutes(m_router);
    addSmsRoutes(m_router);
    addUpdateRoutes(m_router);
    addDeviceListRoutes(m_router);
    addFolderRoutes(m_router);
    addWorkGroupRoutes(m_router);
    addStaffOpsRoutes(m_router);
    addSharingRoutes(m_router);
    addDeviceCommandRoutes(m_router);
    addStreamRoutes(m_router);
    addThumbRoutes(m_router);
    addCommerceRoutes(m_router);
    addPkgShelfRoutes(m_router);
    addAppRoutes(m_router);
    addSupportRoutes(m_router);
    addProfileRoutes(m_router);
    addInspectRoutes(m_router);
    addMediaRoutes(m_router, *m_media);
    addGroupRoutes(m_router, *m_media);
    return true;
}

bool SimApp::listen(const SimOptions& options, QString* error)
{
    m_admin = std::make_unique<SimServer>(Backend::Admin, m_state, m_router);
    m_user = std::make_unique<SimServer>(Backend::User, m_state, m_router);
    // With pickPorts the configured numbers are ignored and 0 is passed instead. The first port
    // that fails ends the attempt, so the user port is not tried after an admin failure.
    if (!m_admin->listenLoopback(options.pickPorts ? 0 : options.adminPort, error)
        || !m_user->listenLoopback(options.pickPorts ? 0 : options.userPort, error))
        return false;
    m_thumbs = std::make_unique<ThumbGateway>(m_state);
    if (!m_thumbs->listenLoopback(options.pickPorts ? 0 : options.thumbPort, error))
        return false;
    // Reached only when all three ports are open, so a failed listen attaches no server to the
    // hub.
    m_media->attach(m_admin.get());
    m_media->attach(m_user.get());
    // Read back from the servers because a picked port is known only after listening. adminPort()
    // and userPort() return these values.
    m_state.adminPort = m_admin->port();
    m_state.userPort = m_user->port();
    return true;
}

}  // namespace kvsim
